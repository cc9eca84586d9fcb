/*
 * Builds diff files byte by byte for the patcher's tests. MakeDiff writes the parts in file order
 * with zeros for the trailer offset and checksum, and SetTrailer fills both once the size is
 * known. CutCompressedBody uses the same last step after shortening a finished file.
 */
#include "tests/kelpaw/DiffBuilder.h"

#include "codec/LHACompressFile.h"
#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "format/DiffFormat.h"

#include <algorithm>

namespace kelpawtest {

namespace {

// Appends the low `size` bytes, highest first: 0x1234 with size 2 gives 12 34. Higher bits are
// dropped, so an option text must stay below 65536 bytes.
void PutBigEndian(Bytes& bytes, uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Compress(const std::string& body) {
    CBlockMemFile target;
    {
        CLHACompressFile compressor(target, nullptr, nullptr);
        compressor.Write(body.data(), body.size());
        // Finish comes before the length is taken, so that the container is complete when it is
        // copied out.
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
    // Must come after the offset is written, since the checksum covers those bytes too.
    FixChecksum(file);
}

} // namespace

Bytes ToBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes MakeDiff(const std::string& body, const DiffOptions& options, const Bytes& prefix) {
    Bytes file = prefix;
    file.insert(file.end(), std::begin(DiffFormat::kMagic), std::end(DiffFormat::kMagic));
    file.push_back(DiffFormat::kVersionMajor);
    file.push_back(DiffFormat::kVersionMinor);
    file.push_back(DiffFormat::kVersionThird);
    PutBigEndian(file, 0, 4); // trailer offset, filled in below
    const auto option = [&](uint8_t tag, const std::optional<std::string>& text) {
        // An absent text writes nothing, whereas an empty one still writes its tag and a length of
        // 0.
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
    // Drops the old checksum together with `count` bytes, then makes room for a new one. The
    // stored length of the body is left as it was.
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
    // Steps over tag, two length bytes and text, so a two-letter title advances 5. The file must
    // contain an end tag, or the loop runs past the data.
    while (file[pos] != DiffFormat::kOptionEnd)
        pos += 3 + (size_t{file[pos + 1]} << 8 | file[pos + 2]);
    return pos + 1;
}

} // namespace kelpawtest
