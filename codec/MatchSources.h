#pragma once
// The encoder's view of the matches, one position after the other: straight
// from one finder, or from the words the threaded search found, with one
// finder for the last positions. Both report progress where the encoder's
// window slides.

#include "codec/LHAFile.h"
#include "codec/MatchPipeline.h"
#include "codec/MatchScan.h"

#include <cstdint>
#include <span>

namespace lha {

// Reports (total, read) at every multiple of the dictionary size that the
// position reaches: where the window slides, with the input read until then.
class CWindowReports {
public:
    CWindowReports(const CLHAFile& progress, uint32_t total)
        : m_progress(progress), m_total(total) {}
    // The position moved from `from` to `to`.
    void Moved(uint32_t from, uint32_t to) const {
        if (from / kDicSize != to / kDicSize)
            Report(from, to);
    }

private:
    void Report(uint32_t from, uint32_t to) const;

    const CLHAFile& m_progress;
    uint32_t m_total;
};

// Matches straight from one finder. Each step cuts the match to the end of
// the input; positions passed inside a match are not cut.
class CFinderSource {
public:
    CFinderSource(CMatchScan& scan, const CWindowReports& reports)
        : m_scan(scan), m_reports(reports) {
        m_scan.Cut();
    }
    uint32_t Position() const { return m_scan.Position(); }
    unsigned Byte() const { return m_scan.Byte(); }
    unsigned Length() const { return m_scan.Length(); }
    unsigned Distance() const { return m_scan.Distance(); }
    void Step() { MoveOn(1, false); }
    void Pass(unsigned count) { MoveOn(count, true); }

private:
    void MoveOn(unsigned count, bool inMatch) {
        m_scan.MoveOn(count, inMatch);
        m_reports.Moved(m_scan.Position() - count, m_scan.Position());
    }

    CMatchScan& m_scan;
    const CWindowReports& m_reports;
};

// Matches from the pipeline's words, then from its last scan.
class CWordSource {
public:
    CWordSource(CMatchPipeline& pipeline, const CWindowReports& reports);
    uint32_t Position() const { return m_nPosition; }
    unsigned Byte() const { return match_word::Byte(m_word); }
    unsigned Length() const { return match_word::Length(m_word); }
    unsigned Distance() const { return match_word::Distance(m_word); }
    void Step() { MoveTo(m_nPosition + 1, false); }
    void Pass(unsigned count) { MoveTo(m_nPosition + count, true); }

private:
    void MoveTo(uint32_t position, bool inMatch) {
        m_reports.Moved(m_nPosition, position);
        m_nPosition = position;
        m_word = position < m_nPartEnd ? m_part[position - m_nPartStart] : WordBeyondPart(inMatch);
    }
    uint32_t WordBeyondPart(bool inMatch);

    CMatchPipeline& m_pipeline;
    const CWindowReports& m_reports;
    uint32_t m_nPosition = 0;
    uint32_t m_word = 0;
    const uint32_t* m_part = nullptr;
    uint32_t m_nPartStart = 0;
    uint32_t m_nPartEnd = 0;
};

} // namespace lha
