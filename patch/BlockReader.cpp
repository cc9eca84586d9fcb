/*
 * Serves a block's bytes from one borrowed 64 KB piece, in which m_nPos to m_nEnd is still unread.
 * Fill moves that rest to the front and reads more behind it, which overwrites the bytes of spans
 * handed out earlier. NumberNearTheEnd takes over from the inline Number once fewer than 4 bytes
 * are unread.
 */
#include "patch/BlockReader.h"

#include "common/File.h"
#include "common/ReusedBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kPieceSize = 64 * 1024;

} // namespace

CBlockReader::CBlockReader(CFile& body, int64_t length, CReusedBuffer& memory)
    : m_body(body), m_nBlockLeft(std::max<int64_t>(length, 0)), m_pPiece(memory.Take(kPieceSize)) {}

uint32_t CBlockReader::NumberNearTheEnd(size_t size) {
    if (m_nEnd - m_nPos < size)
        Fill(size);
    uint32_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = (value << 8) | m_pPiece[m_nPos + i];
    m_nPos += size;
    return value;
}

std::span<const uint8_t> CBlockReader::Bytes(size_t count) {
    if (m_nEnd == m_nPos)
        Fill(std::min(count, kPieceSize));
    const size_t available = std::min(count, m_nEnd - m_nPos);
    const std::span<const uint8_t> bytes(m_pPiece + m_nPos, available);
    m_nPos += available;
    return bytes;
}

void CBlockReader::Fill(size_t count) {
    const size_t kept = m_nEnd - m_nPos;
    std::memmove(m_pPiece, m_pPiece + m_nPos, kept);
    m_nPos = 0;
    m_nEnd = kept;
    // The rest of the block as far as it fits; past its end only what the
    // command in hand lacks.
    const size_t room = kPieceSize - kept;
    // With 3 bytes kept, 10 left in the block and a count of 4, this asks for max(10, 1) = 10.
    // With the block used up it asks for 1.
    const auto wanted = static_cast<size_t>(
        std::max<int64_t>(std::min<int64_t>(m_nBlockLeft, static_cast<int64_t>(room)),
                          static_cast<int64_t>(count - std::min(count, kept))));
    const size_t got = m_body.Read(m_pPiece + kept, wanted);
    m_nBlockLeft = std::max<int64_t>(m_nBlockLeft - static_cast<int64_t>(got), 0);
    m_nEnd += got;
    if (m_nEnd < count)
        throw CFileException(CFileException::endOfFile, -1);
}
