#pragma once
// Test-only helpers for the diff run and the diff maker program, on top of the
// diff engine's test folders (tests/diff): version folders from a table, and
// an independent reader of whole diff files
// that checks the header, options, trailer and checksum and expands the body;
// the diff engine's test reader (tests/diff) reads the records and rebuilds
// the new version from the old one.

#include "tests/diff/DiffBodyReader.h"
#include "tests/diff/DiffTestFolders.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace difftest {

// A version folder as a table: files by relative path ("/" between
// components) with their content, and folders that may be empty.
struct TreeLayout {
    std::map<std::string, std::string> files;
    std::vector<std::string> folders;
};

// Creates `root` and everything of `layout` below it.
void MakeTree(const fs::path& root, const TreeLayout& layout);

// Writes a file of text or bytes with DiffTestFolders' fixed time.
void WriteBytes(const fs::path& path, const std::string& content);

struct DecodedDiff {
    size_t prefixLength = 0; // the SFX module in front, 0 for a plain diff
    bool hasTitle = false;
    std::string title;
    bool hasRegPath = false;
    std::string regPath;
    uint32_t compressedLength = 0;
    Bytes body;
    std::vector<BodyItem> items;
};

// Reads a whole diff file whose diff data starts at `prefixLength`: header,
// trailer offset, checksum, options in their order, the body through the
// decompressor and its records. Throws std::runtime_error naming the first
// thing that is not as the format says.
DecodedDiff DecodeDiff(const Bytes& file, size_t prefixLength = 0);

// A version folder in memory as the diff sees it: contents, packed
// attributes and last-write times, keyed by relative path with "\\". A
// link is a file whose content is its text (never followed).
Folder TakeSnapshot(const fs::path& root);

// The old version with the diff applied as a patcher would (every CRC and
// every expected entry checked; std::runtime_error on the first mismatch).
Folder ApplyDiff(Folder oldVersion, const DecodedDiff& diff);

// Empty when both folders hold the same entries, contents, attributes and
// times; else a description of the first difference.
std::string FolderDifference(const Folder& actual, const Folder& expected);

// The last-write time of a file in the diff's form: 100 ns since 1601 UTC.
uint64_t DiffTimeOf(const fs::path& path);
// The same of a link itself, not of what it points to.
uint64_t LinkTimeOf(const fs::path& path);

// The packed attributes of a link: archive, and bit 5 that marks a link.
inline constexpr uint8_t kLinkAttributes = 0x21;

} // namespace difftest
