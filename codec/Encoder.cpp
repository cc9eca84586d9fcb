#include "codec/Encoder.h"

#include "codec/BlockWriter.h"
#include "codec/ContainerIo.h"
#include "codec/MatchPipeline.h"
#include "codec/MatchScan.h"
#include "codec/MatchSources.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace lha {

namespace {

// The input file read in order, as a scan running from the start asks for it.
class CFileInput : public CScanInput {
public:
    explicit CFileInput(CFile& file) : m_file(file) {}
    unsigned Read(uint32_t offset, uint8_t* buffer, unsigned count) override {
        if (offset != m_nNext)
            throw std::logic_error("the input file is read in order");
        const uint32_t got = ReadUpTo(m_file, buffer, count);
        m_nNext += got;
        return got;
    }

private:
    CFile& m_file;
    uint32_t m_nNext = 0;
};

unsigned WorkerCount(const EncodeOptions& options) {
    if (options.threads != 0)
        return options.threads;
    return std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
}

// The threaded search for a long input, when threads can be had.
std::unique_ptr<CMatchPipeline> StartPipeline(CFile& data, uint32_t total,
                                              const EncodeOptions& options) {
    const unsigned workers = WorkerCount(options);
    if (workers < 2 || total / 2 < options.partSize)
        return nullptr;
    try {
        return std::make_unique<CMatchPipeline>(
            data, total, total - kMaxMatch, ScanPlan{workers, options.partSize, options.warmUp});
    } catch (const std::system_error&) {
        return nullptr; // no threads to be had: one finder does it all, as it would anyway
    }
}

// Greedy parse with a one-step lazy check: a match is taken only when the
// next position does not offer a longer one.
template <class Source> void Parse(Source& source, uint32_t total, CBlockWriter& writer) {
    while (source.Position() < total) {
        const unsigned lastLen = source.Length();
        const unsigned lastDistance = source.Distance();
        const unsigned lastByte = source.Byte();
        source.Step();
        if (source.Length() > lastLen || lastLen < kThreshold) {
            writer.Put(lastByte, 0);
            continue;
        }
        writer.Put(MatchSymbol(lastLen), lastDistance);
        source.Pass(lastLen - 1);
    }
}

} // namespace

void Encode(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress,
            const EncodeOptions& options) {
    const auto writer = std::make_unique<CBlockWriter>(bits);
    const CWindowReports reports(progress, total);
    progress.Report(total, 0);
    if (const auto pipeline = StartPipeline(data, total, options)) {
        CWordSource source(*pipeline, reports);
        Parse(source, total, *writer);
    } else {
        CFileInput input(data);
        CMatchScan scan(input, total, 0);
        CFinderSource source(scan, reports);
        Parse(source, total, *writer);
    }
    writer->WriteBlock();
    progress.Report(total, total);
}

} // namespace lha
