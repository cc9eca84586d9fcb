/*
 * Scans the input once with a single finder and records one word per position, then lets the
 * pipeline search the same bytes and compares its parts word by word as they are handed out. When
 * the parts run out, it checks that none were missing and that the pipeline's last scan stopped in
 * the same place and finder state as the single one.
 */
#include "PipelineCheck.h"

#include "codec/MatchScan.h"
#include "common/BlockMemFile.h"

#include <algorithm>

namespace {

class CWholeInput : public lha::CScanInput {
public:
    explicit CWholeInput(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    unsigned Read(uint32_t offset, uint8_t* buffer, unsigned count) override {
        // Near the end fewer bytes than asked for are returned. The offset must not lie beyond the
        // input, or the subtraction would wrap.
        const size_t n = std::min<size_t>(count, m_bytes.size() - offset);
        std::copy_n(m_bytes.begin() + offset, n, buffer);
        return static_cast<unsigned>(n);
    }

private:
    const std::vector<uint8_t>& m_bytes;
};

} // namespace

std::string FirstPipelineDifference(const std::vector<uint8_t>& input, const lha::ScanPlan& plan,
                                    uint64_t* redone) {
    const auto total = static_cast<uint32_t>(input.size());
    // The input must hold at least kMaxMatch bytes, or this unsigned subtraction would wrap.
    const uint32_t end = total - lha::kMaxMatch;

    CWholeInput whole(input);
    lha::CMatchScan single(whole, total, 0);
    std::vector<uint32_t> expected(end);
    single.RecordTo(end, expected.data());

    CBlockMemFile file(4096);
    file.Write(input.data(), input.size());
    file.SeekToBegin();
    lha::CMatchPipeline pipeline(file, total, end, plan);
    uint32_t position = 0;
    for (auto part = pipeline.NextPart(); !part.empty(); part = pipeline.NextPart()) {
        for (const uint32_t word : part) {
            if (position >= end || word != expected[position])
                return "the match of position " + std::to_string(position) + " differs";
            ++position;
        }
    }
    if (redone != nullptr)
        *redone = pipeline.RedonePositions();
    if (position != end)
        return "words for " + std::to_string(position) + " of " + std::to_string(end) +
               " positions";
    if (pipeline.Scan().Position() != end || !pipeline.Scan().Finder().SameState(single.Finder()))
        return "the last scan does not end in the state of one finder";
    return "";
}
