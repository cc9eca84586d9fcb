#include "codec/BitStream.h"

#include <algorithm>

CBitStream::CBitStream(CFile& file, bool bReading, uint32_t nBytes)
    : m_file(file), m_nRemaining(bReading ? nBytes : 0), m_bReading(bReading) {
    if (m_bReading)
        Refill();
}

void CBitStream::Finish() {
    if (!m_bReading) {
        // Whole pending bytes, then the last one padded with zero bits.
        FlushBuffer();
        for (; m_nAccBits >= 8; m_nAccBits -= 8)
            m_buffer[m_nBufEnd++] = static_cast<uint8_t>(m_nAcc >> (m_nAccBits - 8));
        if (m_nAccBits != 0)
            m_buffer[m_nBufEnd++] = static_cast<uint8_t>(m_nAcc << (8 - m_nAccBits));
        m_nAccBits = 0;
        FlushBuffer();
        return;
    }
    // A stream cut short is refused even when its last bytes were not needed,
    // so that the outcome never depends on how far the reader looked ahead.
    while (m_nRemaining != 0) {
        m_nBufPos = m_nBufEnd;
        LoadBuffer();
    }
}

void CBitStream::FlushBuffer() {
    if (m_nBufEnd != 0)
        m_file.Write(m_buffer, m_nBufEnd);
    m_nBufEnd = 0;
}

void CBitStream::LoadBuffer() {
    const size_t want = std::min<size_t>(m_nRemaining, kBufferSize);
    size_t got = 0;
    while (got < want) {
        const size_t n = m_file.Read(m_buffer + got, want - got);
        if (n == 0)
            throw CFileException(CFileException::invalidFile, 0);
        got += n;
    }
    m_nRemaining -= static_cast<uint32_t>(want);
    m_nBufPos = 0;
    m_nBufEnd = want;
}

CBitStream::Window CBitStream::Refilled(Window window) {
    m_window = window;
    Refill();
    return m_window;
}

void CBitStream::Refill() {
    if (m_nBufEnd - m_nBufPos >= 8) {
        LoadWord(m_window);
        return;
    }
    while (m_window.count <= 56) {
        if (m_nBufPos == m_nBufEnd && m_nRemaining != 0)
            LoadBuffer();
        const uint64_t byte = m_nBufPos < m_nBufEnd ? m_buffer[m_nBufPos++] : 0;
        m_window.bits |= byte << (56 - m_window.count);
        m_window.count += 8;
    }
}
