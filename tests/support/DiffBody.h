#pragma once
// Test-only writer of decompressed diff bodies: item records and the data
// blocks that follow them, byte for byte as a diff maker lays them out, so
// that the patcher's tests can feed it exactly the records they need.

#include "common/BigEndianStream.h"
#include "common/BlockMemFile.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct Command {
    enum Kind { literal, oldCopy, repeat };
    Kind kind = literal;
    uint32_t count = 0;  // for a literal: data.size() unless set otherwise
    uint32_t offset = 0; // copies only
    std::string data;    // literals only
};

struct DataBlock {
    uint8_t flags = 0; // DiffFormat::kFlagWideOffsets, kFlagWordHeaders
    uint32_t oldSize = 0;
    std::vector<Command> commands;
    std::optional<uint32_t> length; // the stated length N, when it is to be wrong
};

// The block with its length field.
std::string EncodeBlock(const DataBlock& block);
// A block that writes `content` as byte-form literals.
DataBlock LiteralBlock(const std::string& content, uint32_t oldSize = 0);

// Times as FILETIME values (100 ns since 1601).
inline constexpr uint64_t kTime2004 = 0x01C4A0B0C0D0E0F0ull;
inline constexpr uint64_t kTime2020 = 0x01D5C1B2A3948576ull;

// Packed attribute bits.
inline constexpr int kArchive = 0x01;
inline constexpr int kReadOnly = 0x04;
inline constexpr int kExecutable = 0x10;
inline constexpr int kLink = 0x20; // the item is a symbolic link; its content is the text

class DiffBody {
public:
    DiffBody& DeletedFolder(const std::string& path);
    DiffBody& DeletedFile(const std::string& path, const std::string& oldContent);
    DiffBody& AddedFolder(const std::string& path, int attributes = 0, uint64_t time = kTime2004);
    DiffBody& AddedFile(const std::string& path, const std::string& content,
                        int attributes = kArchive, uint64_t time = kTime2004);
    DiffBody& AddedFile(const std::string& path, uint32_t crc, const DataBlock& block,
                        int attributes = kArchive, uint64_t time = kTime2004);
    // The block announces the old size, or 0 for an old version too short
    // to copy from, as a diff maker writes it.
    DiffBody& ChangedFile(const std::string& path, const std::string& oldContent,
                          const std::string& newContent, int attributes = kArchive,
                          uint64_t time = kTime2020);
    DiffBody& ChangedFile(const std::string& path, uint32_t oldCrc, uint32_t newCrc,
                          const DataBlock& block, int attributes = kArchive,
                          uint64_t time = kTime2020);
    DiffBody& FileInfo(const std::string& path, const std::string& content, int attributes,
                       uint64_t time = kTime2020);
    DiffBody& FolderInfo(const std::string& path, int attributes, uint64_t time = kTime2020);
    // Any record: kind 1 to 15 in the high bits, the given length field.
    DiffBody& Record(int kind, size_t length, const std::string& fields);
    DiffBody& Raw(const std::string& bytes);
    DiffBody& End(uint32_t value = 0xF7B8256B);

    const std::string& Bytes() const { return m_bytes; }

private:
    DiffBody& Item(int kind, const std::string& fields, const std::string& path);

    std::string m_bytes;
};

// A body in memory with a stream over it, as the patch run hands it over.
struct BodyStream {
    explicit BodyStream(const std::string& bytes);
    CBlockMemFile file;
    CBigEndianStream stream{file};
};

std::string Dword(uint32_t value);
std::string Qword(uint64_t value);
uint32_t CrcOf(const std::string& content);

} // namespace testsupport
