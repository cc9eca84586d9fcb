// Reading, writing and comparing checksum images of large folders in
// memory: the reader's ordering of children must stay n log n whatever order
// the image holds them in (repeated sorted insertion would be quadratic).

#include "common/BlockMemFile.h"
#include "image/CompareImage.h"
#include "image/ImageFile.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Builds flat folder trees in memory and times reading their image, writing it and comparing two
// trees. WriteFlatImage makes the image that all three benchmarks start from, and ReadBack turns
// it into a tree, the timed step in one and preparation in the others. An image error reported
// during reading aborts the program, so no timing comes from a damaged image.
class CNoOutput : public IImageReadOutput {
public:
    void ReportImageError(ImageError) override { std::abort(); }
};

// Does next to no work per report, so the time measured is that of the comparison itself.
class CCountingOutput : public IImageCompareOutput {
public:
    void ReportDeleted(const DFSEntry&, const std::string&) override { ++reports; }
    void ReportAdded(const DFSEntry&, const std::string&) override { ++reports; }
    void ReportChanged(const DFSFile&, const DFSFile&, const std::string&) override { ++reports; }
    int reports = 0;
};

// One folder of `count` files named so that the tree order is their number
// order; `reversed` stores them backwards.
void WriteFlatImage(CBlockMemFile& file, int count, bool reversed) {
    DFSDir root("/bench", 0, 0);
    for (int n = 0; n < count; ++n) {
        char name[16];
        // Zero padding makes string order equal number order. With count 200000 and reversed set,
        // n = 0 gives f00199999 and the last n gives f00000000.
        std::snprintf(name, sizeof name, "f%08d", reversed ? count - 1 - n : n);
        auto child = std::make_unique<DFSFile>(name, 0, 0);
        child->m_dwSize = static_cast<uint32_t>(n);
        // The product wraps modulo 2^32; as the factor is odd, different n still give different
        // values.
        child->m_dwCrc = static_cast<uint32_t>(n) * 2654435761u;
        // Appended directly, not through a sorted insertion, so that the reversed order survives
        // into the image.
        root.m_children.push_back(std::move(child));
    }
    CBigEndianStream stream(file);
    WriteImage(stream, root);
}

// Rewinds first, so one file can be read any number of times. The caller owns the returned tree.
std::unique_ptr<DFSDir> ReadBack(CBlockMemFile& file) {
    file.SeekToBegin();
    CBigEndianStream stream(file);
    CNoOutput output;
    return ReadImage(stream, output);
}

void BM_ReadImage(benchmark::State& state) {
    CBlockMemFile file;
    WriteFlatImage(file, static_cast<int>(state.range(0)), state.range(1) != 0);
    // The returned tree is destroyed within the iteration, so freeing it is timed as well.
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBack(file));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.GetLength()));
}
// Four runs: both sizes in both orders. From 10000 to 200000 entries, n log n grows about 26
// times, a quadratic reader 400 times.
BENCHMARK(BM_ReadImage)->ArgsProduct({{10000, 200000}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_WriteImage(benchmark::State& state) {
    CBlockMemFile source;
    WriteFlatImage(source, static_cast<int>(state.range(0)), false);
    const std::unique_ptr<DFSDir> tree = ReadBack(source);
    for (auto _ : state) {
        // A new file for each iteration, so every write starts from an empty one.
        CBlockMemFile file;
        CBigEndianStream stream(file);
        WriteImage(stream, *tree);
        benchmark::DoNotOptimize(file.GetLength());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteImage)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_CompareFolders(benchmark::State& state) {
    CBlockMemFile file;
    WriteFlatImage(file, static_cast<int>(state.range(0)), false);
    // Two separate trees from the same image have equal content, so this measures the comparison
    // of folders without differences.
    const std::unique_ptr<DFSDir> image = ReadBack(file);
    const std::unique_ptr<DFSDir> folder = ReadBack(file);
    for (auto _ : state) {
        CCountingOutput output;
        benchmark::DoNotOptimize(CompareFolders(*image, *folder, output));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompareFolders)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
