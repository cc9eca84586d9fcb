// Any byte sequence given to the decompressor either expands to exactly the
// length its container states or is refused as an invalid file; what it
// expands to compresses and expands back to itself.

#include "codec/LHACompressFile.h"
#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Crafted blocks expand a few bytes to megabytes; larger claims only cost
// time (each output is compressed again).
constexpr uint32_t kMaxExpanded = 1u << 18;

std::vector<uint8_t> ReadAll(CFile& file) {
    std::vector<uint8_t> bytes(file.GetLength());
    file.SeekToBegin();
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
    return bytes;
}

// The uncompressed length that a container's first word states.
uint32_t StatedLength(const uint8_t* data) {
    return (data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24) & 0x7FFFFFFF;
}

std::vector<uint8_t> Expand(CFile& source) {
    CLHAExtractFile file(source, nullptr, nullptr);
    return ReadAll(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && StatedLength(data) > kMaxExpanded)
        return 0;
    CBlockMemFile source(4096);
    source.Write(data, size);
    source.SeekToBegin();
    std::vector<uint8_t> expanded;
    try {
        expanded = Expand(source);
    } catch (const CFileException& e) {
        if (e.m_cause != CFileException::invalidFile)
            std::abort();
        return 0;
    }
    if (size < 4 || expanded.size() != StatedLength(data))
        std::abort();

    CBlockMemFile container(4096);
    CLHACompressFile compress(container, nullptr, nullptr);
    compress.Write(expanded.data(), expanded.size());
    compress.Finish();
    container.SeekToBegin();
    if (Expand(container) != expanded)
        std::abort();
    return 0;
}
