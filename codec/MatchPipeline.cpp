/*
 * Splits a long input into parts, lets worker threads search them ahead of need, and hands out the
 * match words in input order. The calling thread does the file reading, the checking and the
 * handing out; workers only search parts that were filled for them. Parts live in a ring of slots,
 * and each goes from Fill through a worker's Run to Confirm and NextPart. The mutex guards the
 * counters workers look at and the done and stopping flags; the rest of a slot changes hands along
 * with them.
 */
#include "codec/MatchPipeline.h"

#include "codec/ContainerIo.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace lha {

namespace {

// Input bytes [base, base + size) held in memory.
class CHeldInput : public CScanInput {
public:
    void Hold(uint32_t base, const uint8_t* bytes, size_t count) {
        m_nBase = base;
        m_bytes.assign(bytes, bytes + count);
    }
    unsigned Read(uint32_t offset, uint8_t* buffer, unsigned count) override {
        // Widening `count` keeps the sum from wrapping at 32 bits. A read outside the held range
        // means Fill supplied too little, so it throws rather than return a short count.
        if (offset < m_nBase || offset - m_nBase + size_t{count} > m_bytes.size())
            throw std::logic_error("a match scan read past the input of its part");
        std::memcpy(buffer, m_bytes.data() + (offset - m_nBase), count);
        return count;
    }

private:
    uint32_t m_nBase = 0;
    std::vector<uint8_t> m_bytes;
};

// Where a fresh finder keeps copies of its state, in windows after its
// part's start: states that differ at the start mostly agree within a few.
constexpr uint32_t kCheckpoints[] = {0, 2, 8, 32};

} // namespace

// Between being counted as filled and being marked done, a part belongs to its worker; until then
// the caller may look only at `done`, under the lock.
struct CMatchPipeline::Part {
    struct Checkpoint {
        uint32_t position;
        std::unique_ptr<CMatchFinder> state;
    };
    uint32_t start = 0;
    uint32_t end = 0;
    CHeldInput input;
    std::vector<uint32_t> words;
    std::unique_ptr<CMatchScan> scan; // stands at `end` once done
    std::vector<Checkpoint> checkpoints;
    bool done = false;
    std::exception_ptr error;
};

CMatchPipeline::CMatchPipeline(CFile& data, uint32_t total, uint32_t end, const ScanPlan& plan)
    : m_data(data), m_nTotal(total), m_nEnd(end), m_plan(plan),
      m_nParts((end + plan.partSize - 1) / plan.partSize) {
    // Parts and warm-ups are whole windows because a CMatchScan can start only at a multiple of
    // kDicSize.
    if (plan.threads < 2 || plan.partSize == 0 || plan.partSize % kDicSize != 0 ||
        plan.warmUp % kDicSize != 0 || end == 0 || end > total || total - end < kMaxMatch)
        throw std::logic_error("a match pipeline needs workers and whole windows");
    // With 2 threads there are 4 slots: one for the part the caller is using and three filled
    // ahead.
    for (unsigned i = 0; i < plan.threads + 2; ++i)
        m_slots.push_back(std::make_unique<Part>());
    // Workers first: when none can be had, nothing has been read yet.
    try {
        for (unsigned i = 0; i < plan.threads; ++i)
            m_workers.emplace_back([this] { Work(); });
        FillAhead();
    } catch (...) {
        // The destructor does not run when the constructor throws, and destroying a thread that
        // was not joined would terminate the program.
        Stop();
        throw;
    }
}

CMatchPipeline::~CMatchPipeline() {
    Stop();
}

void CMatchPipeline::Stop() {
    {
        // Setting the flag under the mutex keeps a worker from missing it between testing its wait
        // condition and falling asleep.
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    }
    m_filledOrStopping.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

CMatchPipeline::Part& CMatchPipeline::SlotOf(uint32_t index) {
    return *m_slots[index % m_slots.size()];
}

// Part i takes the slot of part i - slots, which is free once part
// i - slots + 1, whose check needs it, has been handed out.
void CMatchPipeline::FillAhead() {
    // With 4 slots, parts 0 to 3 can be filled at once. Part 4 has to wait until two parts are
    // handed out, when the limit becomes 2 - 1 + 4 = 5.
    const uint32_t limit = std::min<uint32_t>(m_nParts, std::max(m_nHandedOut, 1u) - 1 +
                                                            static_cast<uint32_t>(m_slots.size()));
    bool filled = false;
    while (m_nFilled < limit) {
        Fill(SlotOf(m_nFilled), m_nFilled);
        // The count rises only after Fill has returned, so a worker that sees the new count also
        // sees the complete part.
        std::lock_guard lock(m_mutex);
        ++m_nFilled;
        filled = true;
    }
    if (filled)
        m_filledOrStopping.notify_all();
}

void CMatchPipeline::Fill(Part& part, uint32_t index) {
    part.start = index * m_plan.partSize;
    part.end = std::min(m_nEnd, part.start + m_plan.partSize);
    part.done = false;
    part.error = nullptr;
    part.scan.reset();
    part.checkpoints.clear();
    // A scan reads up to a window past the last position it finds a match for.
    const uint32_t from = part.start - std::min(part.start, m_plan.warmUp);
    const uint32_t to = std::min<uint64_t>(m_nTotal, uint64_t{part.end} + kDicSize + kMaxMatch);
    // The ranges of neighbouring parts overlap, so only bytes beyond the last read come from the
    // file; the others are still in m_kept.
    if (to > m_nReadTo) {
        const size_t held = m_kept.size();
        m_kept.resize(held + (to - m_nReadTo));
        const uint32_t got = ReadUpTo(m_data, m_kept.data() + held, to - m_nReadTo);
        if (got != to - m_nReadTo)
            throw CFileException(CFileException::endOfFile, -1);
        m_nReadTo = to;
    }
    part.input.Hold(from, m_kept.data() + (from - m_nKeptFrom), to - from);
    // The next part starts its fresh finder a warm-up before its own start.
    const uint32_t nextFrom = part.end - std::min(part.end, m_plan.warmUp);
    m_kept.erase(m_kept.begin(), m_kept.begin() + (nextFrom - m_nKeptFrom));
    m_nKeptFrom = nextFrom;
}

void CMatchPipeline::Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_filledOrStopping.wait(lock, [this] { return m_bStopping || m_nTaken < m_nFilled; });
        if (m_bStopping)
            return;
        Part& part = SlotOf(m_nTaken++);
        lock.unlock();
        try {
            Run(part);
        } catch (...) {
            // An exception that left the thread function would terminate the program, so it is
            // kept for NextPart to rethrow.
            part.error = std::current_exception();
        }
        lock.lock();
        part.done = true;
        m_partDone.notify_all();
    }
}

void CMatchPipeline::Run(Part& part) const {
    const uint32_t from = part.start - std::min(part.start, m_plan.warmUp);
    part.scan = std::make_unique<CMatchScan>(part.input, m_nTotal, from);
    // The warm-up is passed without recording, just to fill the finder's dictionary. For part 0
    // the count is 0.
    part.scan->Pass(part.start - from);
    part.words.resize(part.end - part.start);
    // Part 0 starts where a single finder would, so there is nothing to check it against.
    if (part.start > 0) {
        for (const uint32_t windows : kCheckpoints) {
            const uint32_t position = part.start + windows * kDicSize;
            if (position >= part.end)
                break;
            RecordInto(part, *part.scan, position);
            part.checkpoints.push_back({position, part.scan->Finder().Clone()});
        }
    }
    RecordInto(part, *part.scan, part.end);
}

void CMatchPipeline::RecordInto(Part& part, CMatchScan& scan, uint32_t to) {
    scan.RecordTo(to, part.words.data() + (scan.Position() - part.start));
}

// The scan of the part before stands at this part's start in the state a
// single finder would have there.
void CMatchPipeline::Confirm(Part& part, Part& before) {
    CMatchScan& truth = *before.scan;
    // The input this scan has used so far ends soon after the start of `part`, so it must read on
    // from the new part's bytes.
    truth.SetInput(part.input);
    for (size_t i = 0; i < part.checkpoints.size(); ++i) {
        if (truth.Finder().SameState(*part.checkpoints[i].state))
            return;
        const uint32_t next =
            i + 1 < part.checkpoints.size() ? part.checkpoints[i + 1].position : part.end;
        // If the states first agree at the checkpoint 8 windows in, this has redone 2 and then 6
        // windows, overwriting the fresh finder's words there.
        m_nRedone += next - truth.Position();
        RecordInto(part, truth, next);
    }
    // No checkpoint agreed, so the whole part was redone. The old scan now stands at the part's
    // end and serves as the reference for the next one.
    part.scan = std::move(before.scan);
}

std::span<const uint32_t> CMatchPipeline::NextPart() {
    if (m_nHandedOut == m_nParts)
        return {};
    const uint32_t index = m_nHandedOut;
    Part& part = SlotOf(index);
    {
        std::unique_lock lock(m_mutex);
        m_partDone.wait(lock, [&part] { return part.done; });
    }
    if (part.error)
        std::rethrow_exception(part.error);
    if (index > 0) {
        Part& before = SlotOf(index - 1);
        Confirm(part, before);
        before.scan.reset();
    }
    // Counting this part as handed out releases the slot of the part before, which FillAhead may
    // then refill.
    ++m_nHandedOut;
    FillAhead();
    return part.words;
}

CMatchScan& CMatchPipeline::Scan() {
    if (m_nHandedOut != m_nParts)
        throw std::logic_error("the last scan is ready once every part was handed out");
    return *SlotOf(m_nParts - 1).scan;
}

} // namespace lha
