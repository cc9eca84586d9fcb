#pragma once
// Finds the matches of a long input on several threads. Each part of the
// input gets a fresh finder that starts some way before it and keeps copies
// of its state at the part's start and at a few checkpoints after it. Once
// the part before has ended, its finder goes on from the state it ended in,
// finding the part's matches again, until its state equals the fresh
// finder's copy at a checkpoint: from there on both would find the same, so
// the fresh finder's matches stand. Mostly the states already agree at the
// start (a few node flags can differ for a while). Either way every match is
// the one a single finder running from the start would report.

#include "codec/MatchScan.h"
#include "common/File.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace lha {

struct ScanPlan {
    unsigned threads;  // workers, at least 2
    uint32_t partSize; // positions per part, a multiple of kDicSize
    uint32_t warmUp;   // positions a fresh finder runs before its part, a multiple of kDicSize
};

class CMatchPipeline {
public:
    // Reads the `total` bytes of `data` from its position, in order, and
    // finds the matches of positions [0, end), end <= total - kMaxMatch.
    // Throws std::system_error, having read nothing, when no thread starts.
    CMatchPipeline(CFile& data, uint32_t total, uint32_t end, const ScanPlan& plan);
    CMatchPipeline(const CMatchPipeline&) = delete;
    CMatchPipeline& operator=(const CMatchPipeline&) = delete;
    // Stops the workers; a part in progress is finished first.
    ~CMatchPipeline();

    // The words of the next part in order, valid until the next call; an
    // empty span after the last part. Rethrows what a worker ran into.
    std::span<const uint32_t> NextPart();
    // Once every part has been handed out: a scan standing at `end`, reading
    // the rest of the input.
    CMatchScan& Scan();
    uint32_t End() const { return m_nEnd; }

    // Positions whose matches were found a second time, from the state of
    // the part before.
    uint64_t RedonePositions() const { return m_nRedone; }

private:
    struct Part;

    void Stop();
    Part& SlotOf(uint32_t index);
    void FillAhead();
    void Fill(Part& part, uint32_t index);
    void Work();
    void Run(Part& part) const;
    void Confirm(Part& part, Part& before);
    // Records the matches of `scan` into the part's words, from where it
    // stands up to position `to`.
    static void RecordInto(Part& part, CMatchScan& scan, uint32_t to);

    CFile& m_data;
    uint32_t m_nTotal;
    uint32_t m_nEnd;
    ScanPlan m_plan;
    uint32_t m_nParts;
    std::vector<std::unique_ptr<Part>> m_slots;
    // Input read so far that a later part still needs: [m_nKeptFrom, m_nReadTo).
    std::vector<uint8_t> m_kept;
    uint32_t m_nKeptFrom = 0;
    uint32_t m_nReadTo = 0;

    std::mutex m_mutex;
    std::condition_variable m_filledOrStopping;
    std::condition_variable m_partDone;
    uint32_t m_nFilled = 0;    // parts given their input
    uint32_t m_nTaken = 0;     // parts a worker took
    uint32_t m_nHandedOut = 0; // parts returned by NextPart
    bool m_bStopping = false;
    uint64_t m_nRedone = 0;
    std::vector<std::thread> m_workers;
};

} // namespace lha
