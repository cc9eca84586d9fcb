#pragma once
// A reader of diff bodies for tests, written apart from the engine: it parses
// the item records and data blocks, rebuilds files from their commands and
// applies a whole body to a folder held in memory. Every rule of the format
// that a reader can check is checked; a violation throws std::runtime_error.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace difftest {

using Bytes = std::vector<uint8_t>;

struct Command {
    enum Kind { literal, copyOld, copyNew } kind;
    uint32_t count;
    uint32_t offset; // copies
    Bytes bytes;     // literals
};

struct DataBlock {
    uint32_t length = 0; // the length field
    uint8_t flags = 0;
    uint32_t oldSize = 0;
    std::vector<Command> commands;
};

struct BodyItem {
    int kind = 0;
    std::string path;
    uint32_t crc = 0;    // kinds 2, 4, 6: the one CRC; kind 5: the old CRC
    uint32_t newCrc = 0; // kind 5
    uint8_t attributes = 0;
    uint64_t time = 0;
    bool hasBlock = false;
    DataBlock block;
};

// Parses a complete body: records up to the end mark, which must be its end.
std::vector<BodyItem> ReadBody(const Bytes& body);
// Parses one data block (length field first) and checks that it is consumed
// exactly.
DataBlock ReadDataBlock(const Bytes& bytes);
// Rebuilds the content; offsets and counts are checked against the sources.
Bytes Rebuild(const DataBlock& block, const Bytes& oldVersion);

// A copy block as the writer saw it: consecutive copy commands of one source
// whose offsets continue are merged back into one.
struct CopyRun {
    uint32_t newOffset;
    uint32_t sourceOffset;
    uint32_t length;
    bool fromNew;
};
std::vector<CopyRun> CopyRuns(const DataBlock& block);

// A folder in memory, keyed by relative path with "\" (case-sensitive).
struct Entry {
    bool folder = false;
    Bytes content;
    uint8_t attributes = 0;
    uint64_t time = 0;
    bool operator==(const Entry&) const = default;
};
using Folder = std::map<std::string, Entry>;

// Applies the items in order as a patcher would, checking CRCs and that every
// item finds what it expects.
void ApplyBody(const std::vector<BodyItem>& items, Folder& folder);

uint32_t Crc(const Bytes& data);

} // namespace difftest
