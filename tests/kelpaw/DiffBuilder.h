#pragma once
// Diff files made for the patcher's tests: item records written by hand,
// compressed with the product's codec and framed with header, options and
// checksum, optionally behind an executable part.

#include "tests/common/TestFiles.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kelpawtest {

using testfiles::Bytes;

inline constexpr uint64_t kItemTime = 0x01D5A0B0C0D0E0F0; // some day in 2019
inline constexpr uint8_t kArchive = 0x01;

// The decompressed body: item records in the order they are added, then the
// end mark. Paths are relative with "\" between components; every data block
// is literal bytes only.
class BodyBuilder {
public:
    BodyBuilder& DeletedFolder(const std::string& path);
    BodyBuilder& DeletedFile(const std::string& path, const std::string& content);
    BodyBuilder& AddedFolder(const std::string& path);
    BodyBuilder& AddedFile(const std::string& path, const std::string& content);
    BodyBuilder& ChangedFile(const std::string& path, const std::string& oldContent,
                             const std::string& newContent);
    BodyBuilder& Raw(const Bytes& bytes);
    // The body with the end mark.
    Bytes Build() const;

private:
    void Header(int kind, size_t fixedSize, const std::string& path);
    void Block(const std::string& content, size_t oldSize);
    void Put(uint64_t value, int size);
    void PutText(const std::string& text);

    Bytes m_bytes;
};

struct DiffOptions {
    DiffOptions& Title(std::string text) {
        title = std::move(text);
        return *this;
    }
    DiffOptions& Registry(std::string path) {
        registryPath = std::move(path);
        return *this;
    }

    std::optional<std::string> title;
    std::optional<std::string> registryPath;
    bool registryBeforeTitle = false; // the wrong order, for the damaged case
};

// The diff data for `body` (compressed here), with `prefix` (an executable)
// in front; the checksum covers both.
Bytes MakeDiff(const Bytes& body, const DiffOptions& options = {}, const Bytes& prefix = {});

// Computes the checksum again after a test changed bytes before the trailer.
void FixChecksum(Bytes& file);

// The file with `count` bytes cut off the end of the compressed body and
// the trailer offset and checksum made right again: damage that only the
// decompressor can see.
Bytes CutCompressedBody(const Bytes& file, size_t count, size_t prefixSize = 0);

// Where the length of the compressed body stands in a file that MakeDiff made
// (the self-extracting offset of the patch run).
uint64_t CompressedLengthPos(const Bytes& file, size_t prefixSize);

Bytes ToBytes(const std::string& text);

} // namespace kelpawtest
