// The -lh5- codec against zlib (deflate level 6, inflate) on the same 16 MiB
// inputs in one run: a mix of text and machine code, all zeros, random bytes.
// Counters: ratio = output / input; allocs = heap allocations per run.
// The default compressor uses worker threads; its one-thread form is measured too.

#include "codec/LHACompressFile.h"
#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Times the -lh5- compressor and expander and zlib's pair over three inputs that are built once
// and shared. Each benchmark prepares its input and buffers first, then notes the allocation
// count, runs its timed loop and passes the difference to Finish, which turns totals into speed,
// ratio and allocations per iteration. The count comes from the replaced global operator new at
// the end. It is atomic because the default compressor's worker threads may allocate at the same
// time as the caller.
std::atomic<size_t> g_allocations{0};

using Bytes = std::vector<uint8_t>;
constexpr size_t kInputSize = 16u << 20;

// The generator is passed by reference, so successive calls continue one sequence and give
// different text, while a fixed seed repeats the whole series on the next run.
Bytes Text(size_t count, std::mt19937& random) {
    static const char* const kWords[] = {
        "folder", "the", "version", "diff",    "patch", "of",      "file", "changed",
        "added",  "to",  "a",       "target",  "block", "offset",  "and",  "checksum",
        "old",    "new", "item",    "written", "read",  "context", "size", "deleted"};
    Bytes bytes;
    while (bytes.size() < count) {
        const std::string word = kWords[random() % std::size(kWords)];
        bytes.insert(bytes.end(), word.begin(), word.end());
        // About one word in nine ends a line.
        bytes.push_back(random() % 9 == 0 ? '\n' : ' ');
    }
    // The last word may run past count, so the excess is cut off.
    bytes.resize(count);
    return bytes;
}

// Text and the benchmark's own machine code in alternating 64 KiB pieces.
Bytes Mix() {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    // If the executable can't be opened, this stays empty and the mix becomes text only.
    const Bytes code{std::istreambuf_iterator<char>(self), std::istreambuf_iterator<char>()};
    std::mt19937 random(1);
    Bytes bytes;
    size_t codePos = 0;
    while (bytes.size() < kInputSize) {
        const Bytes text = Text(64 << 10, random);
        bytes.insert(bytes.end(), text.begin(), text.end());
        // codePos carries over between pieces and wraps at the end of the executable, so each
        // piece continues where the last one stopped. The empty check also prevents a remainder by
        // zero. With code present, a round adds 128 KiB, so 128 rounds fill the 16 MiB.
        for (size_t i = 0; i < (64u << 10) && !code.empty(); ++i)
            bytes.push_back(code[codePos++ % code.size()]);
    }
    bytes.resize(kInputSize);
    return bytes;
}

Bytes Random() {
    std::mt19937 random(2);
    Bytes bytes(kInputSize);
    for (auto& byte : bytes)
        byte = static_cast<uint8_t>(random());
    return bytes;
}

// Built on the first call and kept until exit. Callers fetch their input before they note the
// allocation count, so building it is not charged to the codec. The index is not checked: it must
// be 0 to 2, in the same order as kInputNames.
const Bytes& Input(int which) {
    static const Bytes inputs[] = {Mix(), Bytes(kInputSize, 0), Random()};
    return inputs[which];
}

const char* const kInputNames[] = {"mix", "zeros", "random"};

Bytes LhaCompress(const Bytes& input) {
    CBlockMemFile target(4096);
    CLHACompressFile filter(target, nullptr, nullptr);
    filter.Write(input.data(), input.size());
    // Finish has to come before GetLength, or the length could miss output the compressor has yet
    // to write.
    filter.Finish();
    Bytes container(target.GetLength());
    target.SeekToBegin();
    target.Read(container.data(), container.size());
    return container;
}

Bytes ZlibCompress(const Bytes& input) {
    // On entry to compress2, size is the room in the buffer, here zlib's worst case; on return it
    // is the length produced, to which the buffer is then cut.
    uLongf size = compressBound(input.size());
    Bytes output(size);
    if (compress2(output.data(), &size, input.data(), input.size(), 6) != Z_OK)
        std::abort();
    output.resize(size);
    return output;
}

// For the expanders too, outputSize is the compressed size and speed counts uncompressed bytes, so
// both directions compare directly: 4 MiB from 16 MiB gives a ratio of 0.25.
void Finish(benchmark::State& state, size_t outputSize, size_t allocations) {
    const auto& input = Input(static_cast<int>(state.range(0)));
    state.SetLabel(kInputNames[state.range(0)]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
    state.counters["ratio"] = static_cast<double>(outputSize) / input.size();
    state.counters["allocs"] = static_cast<double>(allocations) / state.iterations();
}

// threads: 0 for the default (one per processor), 1 for the caller's thread only.
void LhaCompress(benchmark::State& state, unsigned threads) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    size_t outputSize = 0;
    const size_t before = g_allocations;
    for (auto _ : state) {
        // The data file the compressor keeps is part of its work.
        CBlockMemFile target(4096);
        CLHACompressFile filter(target, nullptr, nullptr);
        // Set before the first Write, so that the whole input is handled with this thread count.
        filter.m_nThreads = threads;
        filter.Write(input.data(), input.size());
        filter.Finish();
        outputSize = target.GetLength();
    }
    // The difference is taken before Finish runs, so the strings and counters it allocates are
    // left out.
    Finish(state, outputSize, g_allocations - before);
}

void BM_LhaCompress(benchmark::State& state) {
    LhaCompress(state, 0);
}

void BM_LhaCompressOneThread(benchmark::State& state) {
    LhaCompress(state, 1);
}

void BM_ZlibDeflate6(benchmark::State& state) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    Bytes output(compressBound(input.size()));
    uLongf size = 0;
    const size_t before = g_allocations;
    for (auto _ : state) {
        // compress2 overwrote size with the compressed length in the previous iteration; without
        // this reset the next call would be told the buffer is only that large.
        size = output.size();
        if (compress2(output.data(), &size, input.data(), input.size(), 6) != Z_OK)
            std::abort();
    }
    Finish(state, size, g_allocations - before);
}

void BM_LhaExpand(benchmark::State& state) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    const Bytes container = LhaCompress(input);
    CBlockMemFile source(4096);
    source.Write(container.data(), container.size());
    const size_t before = g_allocations;
    for (auto _ : state) {
        // The previous iteration has read the container, so the source must be rewound before the
        // next extractor starts.
        source.SeekToBegin();
        CLHAExtractFile file(source, nullptr, nullptr);
        benchmark::DoNotOptimize(file.GetLength());
    }
    Finish(state, container.size(), g_allocations - before);
}

void BM_ZlibInflate(benchmark::State& state) {
    const Bytes& input = Input(static_cast<int>(state.range(0)));
    const Bytes compressed = ZlibCompress(input);
    Bytes output(input.size());
    const size_t before = g_allocations;
    for (auto _ : state) {
        // Capacity on entry and expanded length on return, hence set anew for each iteration.
        uLongf size = output.size();
        if (uncompress(output.data(), &size, compressed.data(), compressed.size()) != Z_OK)
            std::abort();
    }
    Finish(state, compressed.size(), g_allocations - before);
}

// Wall time: the default compressor finds matches on worker threads.
BENCHMARK(BM_LhaCompress)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->UseRealTime();
// CPU time of the calling thread is enough here, since no worker threads share the work.
BENCHMARK(BM_LhaCompressOneThread)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibDeflate6)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LhaExpand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

// Counts every allocation; GCC takes the malloc/free pair of a replaced
// operator new for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Uses malloc because calling new here would recurse. A size of 0 is raised to 1: malloc(0) may
// return null, which would be mistaken for running out of memory.
void* operator new(size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Must stay free, to match the malloc in operator new.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

BENCHMARK_MAIN();
