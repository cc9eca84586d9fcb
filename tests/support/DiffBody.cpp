/*
 * Builds diff bodies byte by byte for tests. The DiffBody methods append to one string and return
 * the object, so the order of the chained calls is the order of the bytes. Items go through
 * Record, which writes a two-byte head before the fields; added and changed files are followed by
 * an encoded data block. Some overloads compute checksums and blocks from plain content, others
 * take them as given, so that a test can state wrong ones. BodyStream then makes the finished
 * bytes readable as a stream.
 */
#include "tests/support/DiffBody.h"

#include "common/Crc32.h"
#include "format/DiffFormat.h"

namespace testsupport {

namespace {

// An old version shorter than this is never copied from.
constexpr size_t kShortestOldVersion = 6;

// Writes the low bytes of the value, highest first, and drops what does not fit: 0x12345 in two
// bytes becomes 23 45. The size may be at most 8, since a larger one would shift by the full width
// of the value.
std::string BigEndian(uint64_t value, int size) {
    std::string bytes;
    for (int shift = (size - 1) * 8; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}

// A command is a header holding the count, with a flag added for the two kinds of copy. A literal
// is followed by its data, a copy by an offset of 3 or 4 bytes.
std::string EncodeCommand(const Command& command, bool wide, bool words) {
    const DiffFormat::CommandEncoding& encoding =
        words ? DiffFormat::kWordCommands : DiffFormat::kByteCommands;
    const int offsetSize = wide ? 4 : 3;
    // A count set by hand wins over the size of the data, so a literal can announce more or fewer
    // bytes than follow it.
    const uint32_t count = command.kind == Command::literal && command.count == 0
                               ? command.data.size()
                               : command.count;
    uint32_t header = count;
    if (command.kind == Command::oldCopy)
        header |= encoding.oldCopyFlag;
    else if (command.kind == Command::repeat)
        header |= encoding.selfCopyFlag;
    std::string bytes = BigEndian(header, static_cast<int>(encoding.headerSize));
    if (command.kind == Command::literal)
        return bytes + command.data;
    return bytes + BigEndian(command.offset, offsetSize);
}

} // namespace

std::string Dword(uint32_t value) {
    return BigEndian(value, 4);
}
std::string Qword(uint64_t value) {
    return BigEndian(value, 8);
}
uint32_t CrcOf(const std::string& content) {
    return Crc32Of(content.data(), content.size());
}

// The length field covers what comes after it, not its own four bytes. A block with no flags and
// no commands has one flag byte and three bytes of old size, so it states 4 and takes 8 bytes in
// all.
std::string EncodeBlock(const DataBlock& block) {
    const bool wide = block.flags & DiffFormat::kFlagWideOffsets;
    const bool words = block.flags & DiffFormat::kFlagWordHeaders;
    std::string body(1, static_cast<char>(block.flags));
    body += BigEndian(block.oldSize, wide ? 4 : 3);
    for (const Command& command : block.commands)
        body += EncodeCommand(command, wide, words);
    return Dword(block.length.value_or(static_cast<uint32_t>(body.size()))) + body;
}

DataBlock LiteralBlock(const std::string& content, uint32_t oldSize) {
    DataBlock block;
    block.oldSize = oldSize;
    // Splits the content into literals of at most 63 bytes: 130 bytes give 63, 63 and 4. Empty
    // content gives a block without commands.
    for (size_t start = 0; start < content.size(); start += 63)
        block.commands.push_back({Command::literal, 0, 0, content.substr(start, 63)});
    return block;
}

// The path comes last and has neither a terminator nor a length of its own: its end follows from
// the length of the record, which counts the fields and the path but not the head.
DiffBody& DiffBody::Item(int kind, const std::string& fields, const std::string& path) {
    return Record(kind, fields.size() + path.size(), fields + path);
}

DiffBody& DiffBody::Record(int kind, size_t length, const std::string& fields) {
    // The kind goes into the top four bits: kind 5 with length 30 gives 0x501E. The length is
    // taken from the caller and not from the fields, so the two can be made to disagree.
    m_bytes += BigEndian((static_cast<uint32_t>(kind) << 12) | (length & 0x3FF), 2);
    m_bytes += fields;
    return *this;
}

DiffBody& DiffBody::Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

DiffBody& DiffBody::DeletedFolder(const std::string& path) {
    return Item(1, "", path);
}

// The old content goes in as its checksum alone.
DiffBody& DiffBody::DeletedFile(const std::string& path, const std::string& oldContent) {
    return Item(2, Dword(CrcOf(oldContent)), path);
}

DiffBody& DiffBody::AddedFolder(const std::string& path, int attributes, uint64_t time) {
    return Item(3, std::string(1, static_cast<char>(attributes)) + Qword(time), path);
}

DiffBody& DiffBody::AddedFile(const std::string& path, const std::string& content, int attributes,
                              uint64_t time) {
    return AddedFile(path, CrcOf(content), LiteralBlock(content), attributes, time);
}

DiffBody& DiffBody::AddedFile(const std::string& path, uint32_t crc, const DataBlock& block,
                              int attributes, uint64_t time) {
    Item(4, Dword(crc) + std::string(1, static_cast<char>(attributes)) + Qword(time), path);
    return Raw(EncodeBlock(block));
}

DiffBody& DiffBody::ChangedFile(const std::string& path, const std::string& oldContent,
                                const std::string& newContent, int attributes, uint64_t time) {
    // An old version of 5 bytes is announced as 0, one of 6 bytes as 6. The checksum covers the
    // real old content either way, and the new content is all literals, so nothing is copied from
    // the old one.
    const size_t oldSize = oldContent.size() < kShortestOldVersion ? 0 : oldContent.size();
    return ChangedFile(path, CrcOf(oldContent), CrcOf(newContent),
                       LiteralBlock(newContent, static_cast<uint32_t>(oldSize)), attributes, time);
}

DiffBody& DiffBody::ChangedFile(const std::string& path, uint32_t oldCrc, uint32_t newCrc,
                                const DataBlock& block, int attributes, uint64_t time) {
    // The fixed fields take 4 + 4 + 1 + 8 = 17 bytes, so the record length is 17 plus the path.
    // The data block stands outside that length and has its own.
    Item(5,
         Dword(oldCrc) + Dword(newCrc) + std::string(1, static_cast<char>(attributes)) +
             Qword(time),
         path);
    return Raw(EncodeBlock(block));
}

// Carries the checksum of the content, but unlike an added or changed file no data block follows.
DiffBody& DiffBody::FileInfo(const std::string& path, const std::string& content, int attributes,
                             uint64_t time) {
    return Item(6,
                Dword(CrcOf(content)) + std::string(1, static_cast<char>(attributes)) + Qword(time),
                path);
}

DiffBody& DiffBody::FolderInfo(const std::string& path, int attributes, uint64_t time) {
    return Item(7, std::string(1, static_cast<char>(attributes)) + Qword(time), path);
}

DiffBody& DiffBody::End(uint32_t value) {
    // The end mark is a single byte followed by the four-byte value, not a record with a two-byte
    // head, so it bypasses Record.
    return Raw("\x80" + Dword(value));
}

BodyStream::BodyStream(const std::string& bytes) {
    file.Write(bytes.data(), bytes.size());
    // Writing leaves the position at the end of the file; without going back, the stream would
    // find nothing to read.
    file.SeekToBegin();
}

} // namespace testsupport
