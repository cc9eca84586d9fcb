#include "codec/Encoder.h"

#include "codec/BlockWriter.h"
#include "codec/ContainerIo.h"
#include "codec/MatchPipeline.h"
#include "codec/MatchScan.h"

#include <algorithm>
#include <memory>
#include <optional>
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

class CEncoder {
public:
    CEncoder(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress,
             const EncodeOptions& options);

    void Run();

private:
    // Moves to `position` (inside a match when `inMatch`) and returns the word
    // of its match, cut to the end of the input.
    uint32_t MoveTo(uint32_t position, bool inMatch) {
        if (position / kDicSize != m_nPosition / kDicSize)
            ReportWindows(position);
        m_nPosition = position;
        if (position < m_nPartEnd)
            return m_part[position - m_nPartStart];
        return MoveBeyondPart(position, inMatch);
    }
    uint32_t MoveBeyondPart(uint32_t position, bool inMatch);
    // The encoder reports its progress where its window slides: at every
    // multiple of the dictionary size, with the input read until then.
    void ReportWindows(uint32_t position) const;

    uint32_t m_total;
    const CLHAFile& m_progress;
    std::unique_ptr<CBlockWriter> m_writer;
    CFileInput m_input;
    CFile& m_data;
    EncodeOptions m_options;
    uint32_t m_nPosition = 0;
    // Matches found ahead by the pipeline, for positions below its end.
    std::optional<CMatchPipeline> m_pipeline;
    uint32_t m_nPipelineEnd = 0;
    const uint32_t* m_part = nullptr;
    uint32_t m_nPartStart = 0;
    uint32_t m_nPartEnd = 0;
    // From the pipeline's end on, or throughout, one scan found step by step.
    std::unique_ptr<CMatchScan> m_ownScan;
    CMatchScan* m_scan = nullptr;
};

CEncoder::CEncoder(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress,
                   const EncodeOptions& options)
    : m_total(total), m_progress(progress), m_writer(std::make_unique<CBlockWriter>(bits)),
      m_input(data), m_data(data), m_options(options) {}

void CEncoder::ReportWindows(uint32_t position) const {
    for (uint32_t slide = (m_nPosition / kDicSize + 1) * kDicSize; slide <= position;
         slide += kDicSize)
        m_progress.Report(m_total, std::min(m_total, slide + kMaxMatch));
}

uint32_t CEncoder::MoveBeyondPart(uint32_t position, bool inMatch) {
    if (position < m_nPipelineEnd) {
        do {
            const std::span<const uint32_t> part = m_pipeline->NextPart();
            m_part = part.data();
            m_nPartStart = m_nPartEnd;
            m_nPartEnd += static_cast<uint32_t>(part.size());
        } while (position >= m_nPartEnd);
        return m_part[position - m_nPartStart];
    }
    if (m_scan == nullptr) {
        if (m_pipeline) {
            while (!m_pipeline->NextPart().empty()) {
            }
            m_scan = &m_pipeline->Scan();
        } else {
            m_ownScan = std::make_unique<CMatchScan>(m_input, m_total, 0);
            m_scan = m_ownScan.get();
        }
    }
    // The parse steps from one position to the next, or passes a match.
    const uint32_t count = position - m_scan->Position();
    if (count == 1 && !inMatch)
        m_scan->Step();
    else
        m_scan->Pass(count);
    m_scan->Cut();
    return m_scan->Word();
}

void CEncoder::Run() {
    m_progress.Report(m_total, 0);
    const unsigned workers = WorkerCount(m_options);
    if (workers >= 2 && m_total / 2 >= m_options.partSize) {
        try {
            m_pipeline.emplace(m_data, m_total, m_total - kMaxMatch,
                               ScanPlan{workers, m_options.partSize, m_options.warmUp});
            m_nPipelineEnd = m_total - kMaxMatch;
        } catch (const std::system_error&) {
            // No threads to be had: one finder does it all, as it would anyway.
        }
    }
    uint32_t word = MoveTo(0, false);
    while (m_nPosition < m_total) {
        const uint32_t last = word;
        const unsigned lastLen = match_word::Length(last);
        word = MoveTo(m_nPosition + 1, false);
        // A match is taken only when the next position does not offer a longer one.
        if (match_word::Length(word) > lastLen || lastLen < kThreshold) {
            m_writer->Put(match_word::Byte(last), 0);
            continue;
        }
        m_writer->Put(MatchSymbol(lastLen), match_word::Distance(last));
        word = MoveTo(m_nPosition + lastLen - 1, true);
    }
    m_writer->WriteBlock();
    m_progress.Report(m_total, m_total);
}

} // namespace

void Encode(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress,
            const EncodeOptions& options) {
    CEncoder(data, total, bits, progress, options).Run();
}

} // namespace lha
