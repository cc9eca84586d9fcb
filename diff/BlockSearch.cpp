#include "diff/BlockSearch.h"

#include "diff/CommonBytes.h"
#include "diff/Parallel.h"
#include "diff/SampleIndex.h"
#include "diff/StepProgress.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <optional>

namespace {

using Blocks = std::vector<CMkDiff::CEqBlock>;

// Below this length a match is not worth a copy command.
constexpr int32_t kMinBlock = 6;
// A found match is held back for this many positions, in case a longer one
// turns up.
constexpr int32_t kHoldBack = 5;
constexpr int32_t kSampleStep = CSampleIndex::kSampleStep;
// A piece's walk adds its positions to the common count this often.
constexpr int32_t kCountStep = 4096;

// A piece's walk gives up where one position costs more than this many
// bytes compared per byte of the version, as where it starts inside a long
// repeat: every earlier copy of the repeat then matches as far as the repeat
// goes, where the walk from the start covers the repeat with one block. The
// join then walks on from the walk before.
constexpr int64_t kProbeBudgetPerByte = 32;
// Pieces shorter than this cost more to start and join than they save.
constexpr int32_t kMinPiece = 1 << 16;
// Pieces per thread, so that a slow piece does not hold the others up.
constexpr int32_t kPiecesPerThread = 4;

// Where the walk stands: the position it probes next, the lower bound of the
// matches it may still find (the end of the last block), and the match it
// holds back.
class Walker {
public:
    // Fresh at `at`: holding no match, right after a block.
    Walker(const CSampleIndex& index, int32_t last, int32_t at)
        : m_pIndex(&index), m_nLast(last), m_i(at), m_nLowerBound(at - 1) {}

    // From now on a probe gives up when it has compared more than `budget`
    // bytes or when `stop` is set; the walk then stays where it stood.
    void LimitProbes(const std::atomic<bool>* stop, int64_t budget) {
        m_pStop = stop;
        m_nBudget = budget;
    }
    void UnlimitProbes() { m_nBudget = -1; }
    bool GaveUp() const { return m_bGaveUp; }

    int32_t Position() const { return m_i; }
    bool AtEnd() const { return m_i > m_nLast; }
    bool HoldsMatch() const { return m_best.nLength >= kMinBlock; }
    // The part of the lower bound that still counts, while no match is held.
    // The walk has probed every position since its lower bound and found
    // nothing: a match that starts at p - 6 or before and reaches p + 2 has a
    // sampled source offset at one of the six positions from its start, all
    // before p, and would have been found there. So no match it can find
    // from p on starts before p - 5, and two walks at p that agree on this
    // go on alike.
    int32_t Reach() const { return std::max(m_nLowerBound, m_i - kSampleStep); }

    // Probes the position; returns true when that completed a block, which
    // goes to `blocks`. The walk then stands fresh at the block's end.
    bool Step(Blocks& blocks) {
        // Where it holds no match, the walk asks only for what the Reach
        // allows: the search may stop early inside a long run, and must
        // then give two walks that agree on the Reach the same match.
        const int32_t lowerBound = HoldsMatch() ? m_nLowerBound : Reach();
        if (m_nBudget < 0) {
            m_pIndex->FindLongest(m_i, lowerBound, m_best);
        } else {
            CSampleIndex::Match found = m_best;
            CSampleIndex::Limit limit{m_pStop, m_nBudget};
            m_pIndex->FindLongest(m_i, lowerBound, found, &limit);
            m_bGaveUp = limit.nBudget < 0 || (m_pStop && m_pStop->load(std::memory_order_relaxed));
            if (m_bGaveUp)
                return false;
            m_best = found;
        }
        if (HoldsMatch() && m_i >= m_best.nNewStart + kHoldBack) {
            Append(blocks);
            m_i = m_nLowerBound + 1;
            return true;
        }
        ++m_i;
        return false;
    }
    // The match still held at the end of the version.
    void Finish(Blocks& blocks) {
        if (HoldsMatch())
            Append(blocks);
    }

private:
    void Append(Blocks& blocks) {
        blocks.push_back({m_best.nNewStart, m_best.nSourceStart, m_best.nLength, m_best.nSource});
        m_nLowerBound = m_best.nNewStart + m_best.nLength - 1;
        m_best.nLength = kMinBlock - 1;
    }

    const CSampleIndex* m_pIndex;
    const std::atomic<bool>* m_pStop = nullptr;
    int64_t m_nBudget = -1; // none
    bool m_bGaveUp = false;
    int32_t m_nLast;
    int32_t m_i;
    int32_t m_nLowerBound;
    CSampleIndex::Match m_best{0, 0, kMinBlock - 1, CMkDiff::sourceOld};
};

// A stretch of a piece's walk that held no match: from where it stood fresh
// up to the position whose probe found one.
struct Stretch {
    int32_t nFresh;
    int32_t nFound; // INT32_MAX while none was found
    size_t nBlocks; // of the piece's blocks, those before the stretch
};

// One piece's walk, from fresh at the piece's start to the first position
// past the piece where it holds no match, or to where it gave up.
struct PieceWalk {
    Blocks blocks;
    std::vector<Stretch> stretches;
    // Where it stopped, before the position it gave up at if it did; none
    // when it came to the end of the version.
    std::optional<Walker> end;

    // The stretch from which this walk goes on as `walker` (holding no
    // match) does; none when it did not stand where `walker` stands.
    const Stretch* Meets(const Walker& walker) const {
        const int32_t at = walker.Position();
        if (end && at > end->Position())
            return nullptr;
        const auto after =
            std::upper_bound(stretches.begin(), stretches.end(), at,
                             [](int32_t p, const Stretch& s) { return p < s.nFresh; });
        if (after == stretches.begin())
            return nullptr;
        const Stretch& stretch = *(after - 1);
        if (at > stretch.nFound)
            return nullptr;
        const int32_t reach = std::max(stretch.nFresh - 1, at - kSampleStep);
        return reach == walker.Reach() ? &stretch : nullptr;
    }
};

// The end of the repeat of a few bytes that holds the two bytes at `at`, or
// `at` when there is none. A walk that started inside one would meet every
// earlier sample of the repeat at each of its first positions, where the
// walk from the start covers the whole repeat with one block.
int32_t RepeatEnd(const uint8_t* data, int32_t size, int32_t at) {
    using diffbytes::kRepeatCheck;
    for (const int32_t from : {at - kRepeatCheck + 2, at}) {
        if (from < 0 || from + kRepeatCheck > size)
            continue;
        if (const int32_t period = diffbytes::RepeatPeriod(data + from))
            return from + diffbytes::RepeatLength(data + from, period, size - from);
    }
    return at;
}

class PieceSearch {
public:
    PieceSearch(const CSampleIndex& index, const uint8_t* newData, int32_t newSize,
                const CBlockSearchPlan& plan, CStepProgress& progress)
        : m_index(index), m_nLast(newSize - 2), m_nThreads(plan.nThreads),
          m_nProbeBudget(plan.nProbeBudget), m_progress(progress) {
        // The first piece's walk is the one from the start.
        m_starts.push_back(0);
        for (int64_t at = plan.nPiece; at <= m_nLast; at += plan.nPiece) {
            int32_t start = static_cast<int32_t>(at);
            for (int32_t end = RepeatEnd(newData, newSize, start); end != start;
                 end = RepeatEnd(newData, newSize, start))
                start = end;
            if (start > m_starts.back() && start <= m_nLast)
                m_starts.push_back(start);
        }
        m_walks.resize(m_starts.size());
    }

    Blocks Run() {
        m_progress.Now(0);
        RunWatched(
            m_walks.size(), m_nThreads, [&](size_t k) { WalkPiece(k); },
            [&] { m_progress.Now(m_nWalked.load(std::memory_order_relaxed)); }, kWatchPeriod,
            m_bStop);
        return Join();
    }

private:
    int32_t PieceEnd(size_t k) const {
        return k + 1 < m_starts.size() ? m_starts[k + 1] : INT32_MAX;
    }
    size_t PieceOf(int32_t position) const {
        return static_cast<size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) -
                                   m_starts.begin()) -
               1;
    }

    void WalkPiece(size_t k) {
        PieceWalk& walk = m_walks[k];
        const int32_t pieceEnd = PieceEnd(k);
        Walker walker(m_index, m_nLast, m_starts[k]);
        walker.LimitProbes(&m_bStop, m_nProbeBudget);
        walk.stretches.push_back({walker.Position(), INT32_MAX, 0});
        int32_t counted = walker.Position();
        while (!walker.AtEnd() && (walker.Position() < pieceEnd || walker.HoldsMatch())) {
            if (m_bStop.load(std::memory_order_relaxed))
                return;
            const int32_t at = walker.Position();
            const bool held = walker.HoldsMatch();
            const bool appended = walker.Step(walk.blocks);
            if (walker.GaveUp())
                break;
            if (!held && (appended || walker.HoldsMatch()))
                walk.stretches.back().nFound = at;
            if (appended)
                walk.stretches.push_back({walker.Position(), INT32_MAX, walk.blocks.size()});
            if (walker.Position() - counted >= kCountStep) {
                m_nWalked += walker.Position() - counted;
                counted = walker.Position();
            }
        }
        m_nWalked += std::min(walker.Position(), m_nLast + 1) - counted;
        if (walker.AtEnd())
            walker.Finish(walk.blocks);
        else
            walk.end = walker;
    }

    // Follows the first piece's walk; where a walk stopped, goes on from
    // there position by position until it stands where a later piece's walk
    // stood in the same way, and follows that one. The walks left behind are
    // let go on the way, so the blocks are not held twice over.
    Blocks Join() {
        Blocks blocks;
        size_t found = 0;
        for (const PieceWalk& walk : m_walks)
            found += walk.blocks.size();
        blocks.reserve(found);
        size_t k = 0;
        size_t from = 0;
        int64_t steps = 0;
        for (;;) {
            const PieceWalk& walk = m_walks[k];
            blocks.insert(blocks.end(), walk.blocks.begin() + static_cast<std::ptrdiff_t>(from),
                          walk.blocks.end());
            if (!walk.end)
                return blocks;
            Walker walker = *walk.end;
            walker.UnlimitProbes();
            for (;;) {
                if (walker.AtEnd()) {
                    walker.Finish(blocks);
                    return blocks;
                }
                if (!walker.HoldsMatch()) {
                    // A walk that gave up may end inside its own piece.
                    const size_t owner = PieceOf(walker.Position());
                    const Stretch* stretch = owner > k ? m_walks[owner].Meets(walker) : nullptr;
                    if (stretch) {
                        from = stretch->nBlocks;
                        for (; k < owner; ++k)
                            m_walks[k] = PieceWalk();
                        break;
                    }
                }
                walker.Step(blocks);
                if (++steps % kCountStep == 0)
                    m_progress.Now(m_nWalked.load(std::memory_order_relaxed));
            }
        }
    }

    const CSampleIndex& m_index;
    int32_t m_nLast;
    unsigned m_nThreads;
    int64_t m_nProbeBudget;
    CStepProgress& m_progress;
    std::vector<int32_t> m_starts;
    std::vector<PieceWalk> m_walks;
    std::atomic<int64_t> m_nWalked{0};
    std::atomic<bool> m_bStop{false};
};

// The walk from the start on the calling thread, reporting every position's
// progress.
Blocks WalkWhole(const CSampleIndex& index, int32_t newSize, CStepProgress& progress) {
    Blocks blocks;
    Walker walker(index, newSize - 2, 0);
    while (!walker.AtEnd()) {
        progress.At(walker.Position());
        walker.Step(blocks);
    }
    walker.Finish(blocks);
    return blocks;
}

} // namespace

CBlockSearchPlan DefaultBlockSearchPlan(int32_t newSize) {
    const auto threads = static_cast<int32_t>(SearchThreads());
    const int32_t pieces = std::min(threads * kPiecesPerThread, newSize / kMinPiece);
    const int64_t budget = kProbeBudgetPerByte * newSize;
    if (threads < 2 || pieces < 2)
        return {std::max(newSize, 1), 1, budget};
    return {newSize / pieces + 1, static_cast<unsigned>(threads), budget};
}

Blocks SearchBlocks(const CSampleIndex& index, const uint8_t* newData, int32_t newSize,
                    const CBlockSearchPlan& plan,
                    const std::function<void(int64_t, int64_t)>& progress) {
    const int32_t last = newSize - 2;
    if (last < 0)
        return {};
    CStepProgress reporter(progress, last);
    if (plan.nPiece > last)
        return WalkWhole(index, newSize, reporter);
    return PieceSearch(index, newData, newSize, plan, reporter).Run();
}
