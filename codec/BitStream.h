#pragma once
// Bit-level reader and writer of the -lh5- stream over a CFile. Bits fill each
// byte from the most significant bit down; past the end of the stream a reader
// sees zero bits.

#include "common/File.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

class CBitStream {
public:
    // A reader takes at most `nBytes` bytes from `file`; a writer ignores `nBytes`.
    CBitStream(CFile& file, bool bReading, uint32_t nBytes);
    CBitStream(const CBitStream&) = delete;
    CBitStream& operator=(const CBitStream&) = delete;

    // Appends the low `count` bits (0 to 16) of `value`, most significant first.
    void WriteBits(unsigned value, unsigned count) {
        m_nAcc = (m_nAcc << count) | (value & ((1u << count) - 1));
        m_nAccBits += count;
        if (m_nAccBits >= 32) {
            m_nAccBits -= 32;
            PutWord(static_cast<uint32_t>(m_nAcc >> m_nAccBits));
        }
    }

    // Writer: pads the pending byte with zero bits and hands every byte to the
    // file. Reader: makes sure the rest of the stream is there (invalidFile if not).
    void Finish();

    // Reader: the next bits of the stream, the first of them in bit 63, of
    // which `count` are loaded (at least 16 between calls). A decoding loop
    // takes it out and keeps it in registers: stores to its output bytes
    // would otherwise oblige the compiler to reload it from the stream.
    struct Window {
        uint64_t bits = 0;
        unsigned count = 0;

        // The next `n` bits (0 to 16), not consumed.
        unsigned Peek(unsigned n) const { return static_cast<unsigned>((bits >> 1) >> (63 - n)); }
    };
    Window TakeWindow() const { return m_window; }
    void PutWindow(Window window) { m_window = window; }
    // Consumes `n` bits (0 to 16) of `window`, refilling it from the stream.
    void Skip(Window& window, unsigned n) {
        window.bits <<= n;
        window.count -= n;
        if (window.count >= 16)
            return;
        // Mostly the buffer holds a whole load: taken here, without a call,
        // since it comes every few symbols.
        if (m_nBufEnd - m_nBufPos >= 8)
            LoadWord(window);
        else
            window = Refilled(window);
    }

    // The next `count` bits (0 to 16) of the stream, not consumed.
    unsigned PeekBits(unsigned count) const { return m_window.Peek(count); }

    // Consumes `count` bits (0 to 16).
    void SkipBits(unsigned count) { Skip(m_window, count); }

    // PeekBits followed by SkipBits.
    unsigned ReadBits(unsigned count) {
        const unsigned value = PeekBits(count);
        SkipBits(count);
        return value;
    }

private:
    static constexpr size_t kBufferSize = 4096;

    void PutWord(uint32_t word) {
        if (kBufferSize - m_nBufEnd < 4)
            FlushBuffer();
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap32(word);
        std::memcpy(m_buffer + m_nBufEnd, &word, sizeof word);
        m_nBufEnd += sizeof word;
    }
    void FlushBuffer();
    // Fills `window` with whole bytes of one big-endian load of the next 8
    // bytes of the buffer (there must be 8).
    void LoadWord(Window& window) {
        uint64_t next;
        std::memcpy(&next, m_buffer + m_nBufPos, sizeof next);
        if constexpr (std::endian::native == std::endian::little)
            next = __builtin_bswap64(next);
        window.bits |= next >> window.count;
        const unsigned take = (63 - window.count) / 8;
        m_nBufPos += take;
        window.count += 8 * take;
    }
    // Passed and returned by value, so that a caller's window need not live
    // in memory.
    Window Refilled(Window window);
    void Refill();
    void LoadBuffer();

    CFile& m_file;
    uint32_t m_nRemaining; // reader: stream bytes not yet taken from the file
    bool m_bReading;
    Window m_window;     // reader
    uint64_t m_nAcc = 0; // writer: pending bits in the low m_nAccBits bits
    unsigned m_nAccBits = 0;
    size_t m_nBufPos = 0;
    size_t m_nBufEnd = 0;
    uint8_t m_buffer[kBufferSize];
};
