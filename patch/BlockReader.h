#pragma once
// The bytes of one data block, read from the body in large pieces: its
// commands take a few bytes each, and a read through the stream for every
// one of them cost more than carrying them out.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

class CFile;
class CReusedBuffer;

class CBlockReader {
public:
    // `body` stands at the block's first byte after its length field;
    // `length` is what that field states; `memory` lends the room for the
    // pieces. Nothing beyond the block is read unless a command reaches past
    // its end, as a damaged block's last one may: it then reads on into what
    // follows, and the end of the body throws CFileException (end of file).
    CBlockReader(CFile& body, int64_t length, CReusedBuffer& memory);

    // The next `size` bytes (1 to 4) as a big-endian number. Every command
    // takes one or two: inline, and one load where the piece has 4 bytes.
    uint32_t Number(size_t size) {
        if (m_nEnd - m_nPos < 4)
            return NumberNearTheEnd(size);
        uint32_t word;
        std::memcpy(&word, m_pPiece + m_nPos, sizeof word);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        m_nPos += size;
        return word >> (32 - 8 * size);
    }
    // The next bytes, at most `count` (> 0), at least one: where they lie in
    // memory until the next call.
    std::span<const uint8_t> Bytes(size_t count);

private:
    uint32_t NumberNearTheEnd(size_t size);
    // Makes at least `count` (at most one piece) unread bytes available.
    void Fill(size_t count);

    CFile& m_body;
    int64_t m_nBlockLeft; // bytes of the block not read from the body yet
    uint8_t* m_pPiece;
    size_t m_nPos = 0;
    size_t m_nEnd = 0;
};
