// CCrc32::Update against zlib's crc32() on the same buffers, in one run.
// The 64 MiB case is the one that counts: whole files go through it.

#include "common/Crc32.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> bytes(64u << 20);
        std::mt19937 generator(42);
        for (auto& byte : bytes)
            byte = static_cast<uint8_t>(generator());
        return bytes;
    }();
    return buffer;
}

void BM_CCrc32(benchmark::State& state) {
    const auto& buffer = Buffer();
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        CCrc32 crc;
        crc.Update(buffer.data(), size);
        benchmark::DoNotOptimize(crc.Result());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_Zlib(benchmark::State& state) {
    const auto& buffer = Buffer();
    const auto size = static_cast<size_t>(state.range(0));
    for (auto _ : state) {
        uLong crc = crc32(0L, Z_NULL, 0);
        for (size_t done = 0; done < size;) {
            const auto piece = static_cast<uInt>(std::min<size_t>(size - done, 1u << 30));
            crc = crc32(crc, buffer.data() + done, piece);
            done += piece;
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// 63 bytes stay below the folding threshold (table path only); 4096 is the
// piece of StreamCrc32; 64 MiB is a large file.
#define ZV_CRC_SIZES Arg(63)->Arg(4096)->Arg(64 << 20)
BENCHMARK(BM_CCrc32)->ZV_CRC_SIZES;
BENCHMARK(BM_Zlib)->ZV_CRC_SIZES;

} // namespace

BENCHMARK_MAIN();
