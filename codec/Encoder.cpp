#include "codec/Encoder.h"

#include "codec/BlockWriter.h"
#include "codec/MatchFinder.h"

#include <cstring>
#include <memory>

namespace lha {

namespace {

// Reads until `count` bytes or the end of the file; returns the number read.
unsigned ReadUpTo(CFile& file, uint8_t* buffer, unsigned count) {
    unsigned got = 0;
    while (got < count) {
        const size_t n = file.Read(buffer + got, count - got);
        if (n == 0)
            break;
        got += static_cast<unsigned>(n);
    }
    return got;
}

class CEncoder {
public:
    CEncoder(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress)
        : m_data(data), m_total(total), m_progress(progress),
          m_finder(std::make_unique<CMatchFinder>()),
          m_writer(std::make_unique<CBlockWriter>(bits)) {}

    void Run();

private:
    void Advance() {
        --m_nRemaining;
        if (++m_finder->m_nPos == 2 * kDicSize)
            Slide();
        m_finder->Next();
    }
    // Moves the window down by the dictionary size and reads more input.
    void Slide();
    // Advances `count` times, taking runs of repeated bytes in one stride.
    void Skip(unsigned count);
    // A match never runs past the end of the input.
    void CutMatch() {
        if (m_finder->m_nMatchLen > m_nRemaining)
            m_finder->m_nMatchLen = m_nRemaining;
    }

    CFile& m_data;
    uint32_t m_total;
    uint32_t m_nBytesRead = 0;
    int m_nRemaining = 0; // input bytes at or after the current index
    const CLHAFile& m_progress;
    std::unique_ptr<CMatchFinder> m_finder;
    std::unique_ptr<CBlockWriter> m_writer;
};

void CEncoder::Run() {
    CMatchFinder& mf = *m_finder;
    m_progress.Report(m_total, 0);
    m_nBytesRead = ReadUpTo(m_data, mf.m_window + kDicSize, kDicSize + kMaxMatch);
    m_nRemaining = static_cast<int>(m_nBytesRead);
    mf.m_nMatchLen = 0;
    mf.m_nPos = kDicSize;
    mf.Insert();
    CutMatch();
    while (m_nRemaining > 0) {
        int lastLen = mf.m_nMatchLen;
        const unsigned lastPos = mf.m_nMatchPos;
        Advance();
        CutMatch();
        // A match is taken only when the next position does not offer a longer one.
        if (mf.m_nMatchLen > lastLen || lastLen < static_cast<int>(kThreshold)) {
            m_writer->Put(mf.m_window[mf.m_nPos - 1], 0);
            continue;
        }
        m_writer->Put(MatchSymbol(static_cast<unsigned>(lastLen)),
                      (mf.m_nPos - lastPos - 2) & (kDicSize - 1));
        Skip(static_cast<unsigned>(lastLen - 1));
        CutMatch();
    }
    m_writer->WriteBlock();
    m_progress.Report(m_total, m_nBytesRead);
}

void CEncoder::Slide() {
    CMatchFinder& mf = *m_finder;
    m_progress.Report(m_total, m_nBytesRead);
    std::memmove(mf.m_window, mf.m_window + kDicSize, kDicSize + kMaxMatch);
    const unsigned n = ReadUpTo(m_data, mf.m_window + kDicSize + kMaxMatch, kDicSize);
    m_nRemaining += static_cast<int>(n);
    m_nBytesRead += n;
    mf.m_nPos = kDicSize;
}

void CEncoder::Skip(unsigned count) {
    while (count > 0) {
        const unsigned passed = m_finder->InRun() ? m_finder->SkipRun(count) : 0;
        m_nRemaining -= static_cast<int>(passed);
        count -= passed;
        if (count > 0) {
            Advance();
            --count;
        }
    }
}

} // namespace

void Encode(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress) {
    CEncoder(data, total, bits, progress).Run();
}

} // namespace lha
