/*
 * Serves matches from the pipeline's words while they last and from its final scan after that, and
 * reports progress for each window slide a move passes.
 */
#include "codec/MatchSources.h"

#include <algorithm>

namespace lha {

void CWindowReports::Report(uint32_t from, uint32_t to) const {
    // Begins at the first multiple after `from`, so a slide reached by the previous move is not
    // reported twice.
    for (uint32_t slide = (from / kDicSize + 1) * kDicSize; slide <= to; slide += kDicSize)
        m_progress.Report(m_total, std::min(m_total, slide + kMaxMatch));
}

CWordSource::CWordSource(CMatchPipeline& pipeline, const CWindowReports& reports)
    : m_pipeline(pipeline), m_reports(reports) {
    m_word = WordBeyondPart(false);
}

uint32_t CWordSource::WordBeyondPart(bool inMatch) {
    if (m_nPosition < m_pipeline.End()) {
        do {
            const std::span<const uint32_t> part = m_pipeline.NextPart();
            m_part = part.data();
            m_nPartStart = m_nPartEnd;
            m_nPartEnd += static_cast<uint32_t>(part.size());
        } while (m_nPosition >= m_nPartEnd);
        return m_part[m_nPosition - m_nPartStart];
    }
    // A match can jump past the end with parts still waiting, and Scan requires all of them handed
    // out.
    while (!m_pipeline.NextPart().empty()) {
    }
    // The scan stands at the pipeline's end with its match found.
    CMatchScan& scan = m_pipeline.Scan();
    scan.MoveOn(m_nPosition - scan.Position(), inMatch);
    return scan.Word();
}

} // namespace lha
