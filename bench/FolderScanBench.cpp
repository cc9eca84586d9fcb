// Scanning one flat folder of many entries, next to building the same
// children with InsertSorted one by one: the scan must grow about linearly
// while the insertion grows with the square of the count.

#include "common/FolderTree.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(size_t count) {
    std::vector<std::string> names;
    std::mt19937 generator(7);
    for (size_t i = 0; i < count; ++i)
        names.push_back("File" + std::to_string(generator()) + "_" + std::to_string(i) + ".dat");
    return names;
}

// A flat folder of `count` empty files, made once per size and removed at exit.
class FlatFolder {
public:
    explicit FlatFolder(size_t count)
        : m_path(fs::temp_directory_path() / ("zv-scan-bench-" + std::to_string(count))) {
        fs::remove_all(m_path);
        fs::create_directories(m_path);
        for (const auto& name : Names(count))
            std::ofstream(m_path / name).put('x');
    }
    ~FlatFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    std::string Path() const { return m_path.string(); }

private:
    fs::path m_path;
};

void BM_ScanFlatFolder(benchmark::State& state) {
    const FlatFolder folder(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        auto tree = ScanTree(folder.Path());
        benchmark::DoNotOptimize(tree);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_InsertSortedOneByOne(benchmark::State& state) {
    const auto names = Names(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        DFSDir folder("x", 0, 0);
        for (const auto& name : names)
            folder.InsertSorted(std::make_unique<DFSFile>(name, 0, 0));
        benchmark::DoNotOptimize(folder.m_children);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_ScanFlatFolder)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSortedOneByOne)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
