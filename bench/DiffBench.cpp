// Speed of the diff engine's matchers on a pair of a few MiB: random data
// and a new version with scattered edits, inserts and deletes, as a build's
// binaries change between versions. Reported in MiB/s of the new version.

#include "common/BlockMemFile.h"
#include "diff/BlockSearch.h"
#include "diff/MkDiff.h"
#include "diff/SampleIndex.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Pair {
    Bytes oldContent;
    Bytes newContent;
};

// `edits` places where a few bytes are replaced, inserted or deleted.
Pair MakePair(size_t size, int edits, bool textLike) {
    std::mt19937 random(42);
    Pair pair;
    pair.oldContent.resize(size);
    for (auto& byte : pair.oldContent)
        byte = textLike ? static_cast<uint8_t>("etaoin shrdlu\n"[random() % 14])
                        : static_cast<uint8_t>(random());
    pair.newContent = pair.oldContent;
    for (int k = 0; k < edits; ++k) {
        const size_t at = random() % (pair.newContent.size() - 64);
        const auto where = pair.newContent.begin() + static_cast<std::ptrdiff_t>(at);
        switch (k % 3) {
        case 0:
            for (int n = 0; n < 16; ++n)
                where[n] = static_cast<uint8_t>(random());
            break;
        case 1:
            pair.newContent.insert(where, 32, static_cast<uint8_t>(random()));
            break;
        default:
            pair.newContent.erase(where, where + 24);
            break;
        }
    }
    return pair;
}

void Report(benchmark::State& state, const Pair& pair, size_t blocks) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(pair.newContent.size()));
    state.counters["blocks"] = static_cast<double>(blocks);
}

void BM_FindBlocksInMemory(benchmark::State& state) {
    const Pair pair = MakePair(static_cast<size_t>(state.range(0)) << 20,
                               static_cast<int>(state.range(1)), state.range(2) != 0);
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    CMkDiff diff(output, 0, nullptr, nullptr);
    std::vector<CMkDiff::CEqBlock> blocks;
    for (auto _ : state) {
        blocks = diff.FindBlocksInMemory(
            pair.oldContent.data(), static_cast<int32_t>(pair.oldContent.size()),
            pair.newContent.data(), static_cast<int32_t>(pair.newContent.size()));
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, pair, blocks.size());
}
// MiB, edits, text-like
BENCHMARK(BM_FindBlocksInMemory)
    ->Args({4, 2000, 0})
    ->Args({4, 20000, 0})
    ->Args({4, 2000, 1})
    ->Unit(benchmark::kMillisecond);

// An added file (no old version) whose two-byte keys are far from even: a
// slice of a binary (machine code, tables, runs of zeros): the file that
// ZV_BENCH_BINARY names, so that two builds can be compared on the same
// bytes, else this benchmark's own executable; or text drawn from a small
// vocabulary of words, where a few keys such as "e " fill huge buckets.
Bytes OwnBinary(size_t size) {
    const char* const named = std::getenv("ZV_BENCH_BINARY");
    std::ifstream in(named ? named : "/proc/self/exe", std::ios::binary);
    Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    all.resize(std::min(all.size(), size));
    return all;
}

Bytes WordText(size_t size) {
    static const char* const words[] = {"the ",  "of ",     "and ",    "to ",  "in ",
                                        "is ",   "that ",   "for ",    "it ",  "as ",
                                        "with ", "const ",  "return ", "if (", "} else {\n",
                                        "int ",  "string ", "value",   "    ", ";\n"};
    std::mt19937 random(7);
    Bytes out;
    while (out.size() < size) {
        const std::string word = words[random() % std::size(words)];
        out.insert(out.end(), word.begin(), word.end());
    }
    out.resize(size);
    return out;
}

void BM_FindBlocksInMemorySkewed(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0)) << 10;
    const Pair pair{{}, state.range(1) != 0 ? WordText(size) : OwnBinary(size)};
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    CMkDiff diff(output, 0, nullptr, nullptr);
    std::vector<CMkDiff::CEqBlock> blocks;
    for (auto _ : state) {
        blocks = diff.FindBlocksInMemory(nullptr, 0, pair.newContent.data(),
                                         static_cast<int32_t>(pair.newContent.size()));
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, pair, blocks.size());
}
// KiB of the added file, text
BENCHMARK(BM_FindBlocksInMemorySkewed)
    ->Args({1024, 0})
    ->Args({1024, 1})
    ->Unit(benchmark::kMillisecond);

// A relocation-like table of `size` bytes (24-byte records: offset, kind,
// addend; offsets mostly 8 apart, addends into a few regions) and the same
// table after the code moved, every offset and addend shifted.
Pair RelocationPair(size_t size) {
    std::mt19937 random(5);
    const uint64_t regions[] = {0x10000, 0x200000, 0x3A0000};
    const auto put = [](Bytes& out, uint64_t value) {
        for (int b = 0; b < 8; ++b)
            out.push_back(static_cast<uint8_t>(value >> (8 * b)));
    };
    Pair pair;
    uint64_t offset = 0x3D0000;
    while (pair.oldContent.size() < size) {
        offset += random() % 100 < 97 ? 8 : 8 * (2 + random() % 62);
        const uint64_t addend = regions[random() % 3] + 16 * (random() % 40000);
        for (const auto& [out, shift] :
             {std::pair{&pair.oldContent, 0}, {&pair.newContent, 0x1040}}) {
            put(*out, offset + shift);
            put(*out, 8);
            put(*out, addend + shift);
        }
    }
    return pair;
}

// The block search alone (the index built once), walked from the start on
// the calling thread and in pieces on the machine's threads: the ratio of
// the two is what the threads bring.
void BM_SearchBlocks(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0)) << 20;
    const Pair pair = state.range(1) != 0 ? RelocationPair(size) : MakePair(size, 20000, false);
    const auto newSize = static_cast<int32_t>(pair.newContent.size());
    const CSampleIndex index(pair.oldContent.data(), static_cast<int32_t>(pair.oldContent.size()),
                             pair.newContent.data(), newSize);
    CBlockSearchPlan plan = DefaultBlockSearchPlan(newSize);
    if (state.range(2) == 0)
        plan = {newSize, 1, plan.nProbeBudget};
    std::vector<CMkDiff::CEqBlock> blocks;
    for (auto _ : state) {
        blocks =
            SearchBlocks(index, pair.newContent.data(), newSize, plan, [](int64_t, int64_t) {});
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, pair, blocks.size());
}
// MiB, relocation-like, in pieces on threads
BENCHMARK(BM_SearchBlocks)
    ->Args({2, 1, 0})
    ->Args({2, 1, 1})
    ->Args({4, 0, 0})
    ->Args({4, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Counts the calls, as a diff run's callback would look at each one.
bool CountingCallback(const CDiffProgress* progress, void* user) {
    *static_cast<int64_t*>(user) += progress->nDone;
    return true;
}

void BM_FindBlocksInMemoryWithCallback(benchmark::State& state) {
    const Pair pair = MakePair(4 << 20, 2000, false);
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    int64_t sum = 0;
    CMkDiff diff(output, 0, CountingCallback, &sum);
    std::vector<CMkDiff::CEqBlock> blocks;
    for (auto _ : state)
        blocks = diff.FindBlocksInMemory(
            pair.oldContent.data(), static_cast<int32_t>(pair.oldContent.size()),
            pair.newContent.data(), static_cast<int32_t>(pair.newContent.size()));
    benchmark::DoNotOptimize(sum);
    Report(state, pair, blocks.size());
}
BENCHMARK(BM_FindBlocksInMemoryWithCallback)->Unit(benchmark::kMillisecond);

// The inputs that once made the search grow faster than its input, as
// growth series: an added file of random bytes (almost no match anywhere,
// every position searched); a file of zeros changed 11 bytes before its end
// (one bucket holds every sample, and every candidate matches far); the same
// with a repeat of 100 random bytes instead of zeros, a period longer than
// the runs the search measures once; sparse tables (zero runs of 48 to 144
// bytes, each followed by 8 random bytes, other values in each version),
// where the copies of a run all tie and the search limits its steps.
Bytes SparseTable(std::mt19937& random, size_t size) {
    static const size_t runs[] = {48, 64, 80, 112, 144};
    Bytes out;
    while (out.size() < size) {
        out.insert(out.end(), runs[random() % std::size(runs)], 0);
        for (int k = 0; k < 8; ++k)
            out.push_back(static_cast<uint8_t>(random()));
    }
    out.resize(size);
    return out;
}

Pair WorstPair(size_t size, int64_t kind) {
    std::mt19937 random(1);
    Pair pair;
    if (kind == 3) {
        pair.oldContent = SparseTable(random, size);
        pair.newContent = SparseTable(random, size);
        return pair;
    }
    if (kind == 0) {
        pair.newContent.resize(size);
        for (auto& byte : pair.newContent)
            byte = static_cast<uint8_t>(random());
        return pair;
    }
    Bytes pattern(kind == 1 ? 1 : 100);
    for (auto& byte : pattern)
        byte = kind == 1 ? 0 : static_cast<uint8_t>(random());
    pair.oldContent.resize(size);
    for (size_t i = 0; i < size; ++i)
        pair.oldContent[i] = pattern[i % pattern.size()];
    pair.newContent = pair.oldContent;
    pair.newContent[size - 11] ^= 1;
    return pair;
}

void BM_FindBlocksInMemoryWorst(benchmark::State& state) {
    const Pair pair = WorstPair(static_cast<size_t>(state.range(0)) << 20, state.range(1));
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    CMkDiff diff(output, 0, nullptr, nullptr);
    std::vector<CMkDiff::CEqBlock> blocks;
    for (auto _ : state) {
        blocks = diff.FindBlocksInMemory(pair.oldContent.empty() ? nullptr : pair.oldContent.data(),
                                         static_cast<int32_t>(pair.oldContent.size()),
                                         pair.newContent.data(),
                                         static_cast<int32_t>(pair.newContent.size()));
        benchmark::DoNotOptimize(blocks.data());
    }
    Report(state, pair, blocks.size());
}
// MiB, kind: 0 random bytes added, 1 zeros changed near the end, 2 a
// repeat of 100 bytes changed near the end, 3 sparse tables
BENCHMARK(BM_FindBlocksInMemoryWorst)
    ->Args({4, 0})
    ->Args({16, 0})
    ->Args({64, 0})
    ->Args({4, 1})
    ->Args({16, 1})
    ->Args({64, 1})
    ->Args({4, 2})
    ->Args({16, 2})
    ->Args({64, 2})
    ->Args({1, 3})
    ->Args({4, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

Bytes ReadNamed(const char* variable) {
    const char* const named = std::getenv(variable);
    std::ifstream in(named ? named : "", std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Building the index alone, on the pair that ZV_BENCH_OLD and ZV_BENCH_NEW
// name (a release's largest file, say), else on generated ones: binary
// with edits, and words, whose few keys fill huge buckets.
void BM_BuildSampleIndex(benchmark::State& state) {
    const auto size = static_cast<size_t>(state.range(0)) << 20;
    Pair pair;
    switch (state.range(1)) {
    case 0:
        pair = {ReadNamed("ZV_BENCH_OLD"), ReadNamed("ZV_BENCH_NEW")};
        if (pair.newContent.empty()) {
            state.SkipWithError("ZV_BENCH_OLD and ZV_BENCH_NEW name no pair");
            return;
        }
        break;
    case 1:
        pair = MakePair(size, 2000, false);
        break;
    default:
        pair = {WordText(size), WordText(size + 4096)};
        break;
    }
    CSampleIndex index;
    for (auto _ : state)
        index.Build(pair.oldContent.data(), static_cast<int32_t>(pair.oldContent.size()),
                    pair.newContent.data(), static_cast<int32_t>(pair.newContent.size()));
    Report(state, pair, 0);
}
// MiB, pair: 0 named files, 1 binary, 2 words
BENCHMARK(BM_BuildSampleIndex)
    ->Args({0, 0})
    ->Args({16, 1})
    ->Args({16, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_FindBlocksStreaming(benchmark::State& state) {
    const Pair pair = MakePair(4 << 20, 2000, false);
    CBlockMemFile oldFile;
    CBlockMemFile newFile;
    oldFile.Write(pair.oldContent.data(), pair.oldContent.size());
    newFile.Write(pair.newContent.data(), pair.newContent.size());
    CBigEndianStream oldStream(oldFile);
    CBigEndianStream newStream(newFile);
    CBlockMemFile sink;
    CBigEndianStream output(sink);
    CMkDiff diff(output, 0, nullptr, nullptr);
    std::vector<CMkDiff::CEqBlock> blocks;
    for (auto _ : state)
        blocks = diff.FindBlocksStreaming(&oldStream, static_cast<int32_t>(pair.oldContent.size()),
                                          newStream, static_cast<int32_t>(pair.newContent.size()))
                     .blocks;
    Report(state, pair, blocks.size());
}
BENCHMARK(BM_FindBlocksStreaming)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
