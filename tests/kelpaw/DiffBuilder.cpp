#include "tests/kelpaw/DiffBuilder.h"

#include "codec/LHACompressFile.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "diff/DiffFormat.h"

#include <algorithm>

namespace kelpawtest {

namespace {

constexpr size_t kMaxLiteral = 63;

void PutBigEndian(Bytes& bytes, uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t Crc(const std::string& content) {
    return Crc32Of(content.data(), content.size());
}

Bytes Compress(const Bytes& body) {
    CBlockMemFile target;
    {
        CLHACompressFile compressor(target, nullptr, nullptr);
        compressor.Write(body.data(), body.size());
        compressor.Finish();
    }
    Bytes container(target.GetLength());
    target.SeekToBegin();
    target.Read(container.data(), container.size());
    return container;
}

// Points the trailer offset at the last four bytes and fills them with the checksum.
void SetTrailer(Bytes& file, size_t prefixSize) {
    const size_t trailer = file.size() - DiffFormat::kChecksumSize;
    for (int i = 0; i < 4; ++i)
        file[prefixSize + DiffFormat::kTrailerOffsetPos + static_cast<size_t>(i)] =
            static_cast<uint8_t>(trailer >> (24 - 8 * i));
    FixChecksum(file);
}

} // namespace

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void BodyBuilder::Put(uint64_t value, int size) {
    PutBigEndian(m_bytes, value, size);
}

void BodyBuilder::PutText(const std::string& text) {
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
}

void BodyBuilder::Header(int kind, size_t fixedSize, const std::string& path) {
    Put(DiffFormat::MakeHeaderWord(static_cast<DiffFormat::ItemKind>(kind),
                                   fixedSize + path.size()),
        2);
}

void BodyBuilder::Block(const std::string& content, size_t oldSize) {
    Bytes commands;
    for (size_t pos = 0; pos < content.size(); pos += kMaxLiteral) {
        const size_t count = std::min(kMaxLiteral, content.size() - pos);
        commands.push_back(static_cast<uint8_t>(count));
        commands.insert(commands.end(), content.begin() + static_cast<std::ptrdiff_t>(pos),
                        content.begin() + static_cast<std::ptrdiff_t>(pos + count));
    }
    Put(1 + DiffFormat::kNarrowOffsetSize + commands.size(), 4);
    Put(0, 1); // flags: narrow offsets, byte headers
    Put(oldSize, 3);
    m_bytes.insert(m_bytes.end(), commands.begin(), commands.end());
}

BodyBuilder& BodyBuilder::DeletedFolder(const std::string& path) {
    Header(DiffFormat::kDeletedFolder, 0, path);
    PutText(path);
    return *this;
}

BodyBuilder& BodyBuilder::DeletedFile(const std::string& path, const std::string& content) {
    Header(DiffFormat::kDeletedFile, 4, path);
    Put(Crc(content), 4);
    PutText(path);
    return *this;
}

BodyBuilder& BodyBuilder::AddedFolder(const std::string& path) {
    Header(DiffFormat::kAddedFolder, 9, path);
    Put(0, 1);
    Put(kItemTime, 8);
    PutText(path);
    return *this;
}

BodyBuilder& BodyBuilder::AddedFile(const std::string& path, const std::string& content) {
    Header(DiffFormat::kAddedFile, 13, path);
    Put(Crc(content), 4);
    Put(kArchive, 1);
    Put(kItemTime, 8);
    PutText(path);
    Block(content, 0);
    return *this;
}

BodyBuilder& BodyBuilder::ChangedFile(const std::string& path, const std::string& oldContent,
                                      const std::string& newContent) {
    Header(DiffFormat::kChangedFile, 17, path);
    Put(Crc(oldContent), 4);
    Put(Crc(newContent), 4);
    Put(kArchive, 1);
    Put(kItemTime, 8);
    PutText(path);
    // Short old versions are announced with size 0.
    Block(newContent, oldContent.size() < 6 ? 0 : oldContent.size());
    return *this;
}

BodyBuilder& BodyBuilder::Raw(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

Bytes BodyBuilder::Build() const {
    Bytes body = m_bytes;
    body.push_back(DiffFormat::kEndMarkByte);
    PutBigEndian(body, DiffFormat::kEndMarkValue, 4);
    return body;
}

Bytes MakeDiff(const Bytes& body, const DiffOptions& options, const Bytes& prefix) {
    Bytes file = prefix;
    file.insert(file.end(), std::begin(DiffFormat::kMagic), std::end(DiffFormat::kMagic));
    file.push_back(DiffFormat::kVersionMajor);
    file.push_back(DiffFormat::kVersionMinor);
    file.push_back(DiffFormat::kVersionThird);
    PutBigEndian(file, 0, 4); // trailer offset, filled in below
    const auto option = [&](uint8_t tag, const std::optional<std::string>& text) {
        if (!text)
            return;
        file.push_back(tag);
        PutBigEndian(file, text->size(), 2);
        file.insert(file.end(), text->begin(), text->end());
    };
    if (options.registryBeforeTitle)
        option(DiffFormat::kOptionRegistryPath, options.registryPath);
    option(DiffFormat::kOptionWindowTitle, options.title);
    if (!options.registryBeforeTitle)
        option(DiffFormat::kOptionRegistryPath, options.registryPath);
    file.push_back(DiffFormat::kOptionEnd);
    const Bytes container = Compress(body);
    PutBigEndian(file, container.size(), 4);
    file.insert(file.end(), container.begin(), container.end());
    PutBigEndian(file, 0, 4);
    SetTrailer(file, prefix.size());
    return file;
}

Bytes CutCompressedBody(const Bytes& file, size_t count, size_t prefixSize) {
    Bytes cut(file.begin(),
              file.end() - static_cast<std::ptrdiff_t>(count + DiffFormat::kChecksumSize));
    cut.resize(cut.size() + DiffFormat::kChecksumSize);
    SetTrailer(cut, prefixSize);
    return cut;
}

void FixChecksum(Bytes& file) {
    const size_t trailer = file.size() - DiffFormat::kChecksumSize;
    const uint32_t crc = Crc32Of(file.data(), trailer);
    for (int i = 0; i < 4; ++i)
        file[trailer + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (24 - 8 * i));
}

uint64_t CompressedLengthPos(const Bytes& file, size_t prefixSize) {
    size_t pos = prefixSize + DiffFormat::kOptionsPos;
    while (file[pos] != DiffFormat::kOptionEnd)
        pos += 3 + (size_t{file[pos + 1]} << 8 | file[pos + 2]);
    return pos + 1;
}

} // namespace kelpawtest
