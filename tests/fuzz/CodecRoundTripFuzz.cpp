// Any input compresses to the same container every time, and that container
// expands back to the input.

#include "codec/LHACompressFile.h"
#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> ReadAll(CFile& file) {
    std::vector<uint8_t> bytes(file.GetLength());
    file.SeekToBegin();
    if (file.Read(bytes.data(), bytes.size()) != bytes.size())
        std::abort();
    return bytes;
}

std::vector<uint8_t> Compress(const uint8_t* data, size_t size) {
    CBlockMemFile container(4096);
    CLHACompressFile compress(container, nullptr, nullptr);
    compress.Write(data, size);
    compress.Finish();
    return ReadAll(container);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> container = Compress(data, size);
    if (Compress(data, size) != container)
        std::abort();
    if (container.size() > size + 7)
        std::abort(); // compressed only when the stream is shorter than the input

    CBlockMemFile source(4096);
    source.Write(container.data(), container.size());
    source.SeekToBegin();
    CLHAExtractFile expand(source, nullptr, nullptr);
    const std::vector<uint8_t> expanded = ReadAll(expand);
    if (expanded != std::vector<uint8_t>(data, data + size))
        std::abort();
    return 0;
}
