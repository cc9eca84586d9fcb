/*
 * Computes CRC-32 by the fastest route the input and processor allow. CCrc32::Update gives the
 * 16-byte blocks of a long enough input to the carry-less multiplication code where the processor
 * has it, and the rest to the table code, which ends byte by byte. These routines take and return
 * the same uninverted register, so they can follow one another and input may be split between
 * Update calls at any point. Only Result inverts the register.
 */
#include "common/Crc32.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZV_CRC32_CLMUL 1
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
constexpr int kSlices = 16;

using Table = std::array<uint32_t, 256>;

// tables[0] is the classic byte-at-a-time table; tables[k] advances a byte
// that stands k bytes further ahead, so that 16 bytes are folded per step.
constexpr std::array<Table, kSlices> MakeTables() {
    std::array<Table, kSlices> tables{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t value = byte;
        // Eight shifts, lowest bit first, carry one byte through the register. For 0x80 the first
        // seven only shift it down to 1, and the eighth gives kPolynomial itself.
        for (int bit = 0; bit < 8; ++bit)
            value = (value >> 1) ^ ((value & 1) ? kPolynomial : 0);
        tables[0][byte] = value;
    }
    for (int slice = 1; slice < kSlices; ++slice)
        for (uint32_t byte = 0; byte < 256; ++byte) {
            const uint32_t previous = tables[slice - 1][byte];
            // Sends one more zero byte through the previous table's entry.
            tables[slice][byte] = (previous >> 8) ^ tables[0][previous & 0xFF];
        }
    return tables;
}

// Being constexpr, the tables are built at compile time and are ready for code that runs during
// static initialisation.
constexpr std::array<Table, kSlices> kTables = MakeTables();

uint32_t UpdateBytes(uint32_t crc, const uint8_t* data, size_t count) {
    for (size_t i = 0; i < count; ++i)
        crc = (crc >> 8) ^ kTables[0][(crc ^ data[i]) & 0xFF];
    return crc;
}

// Byte 0 ends up in the low bits on either byte order, as the table indexing in UpdateSliced
// needs; memcpy permits unaligned data.
uint32_t LoadLittle32(const uint8_t* data) {
    uint32_t value;
    std::memcpy(&value, data, sizeof value);
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap32(value);
    return value;
}

uint32_t UpdateSliced(uint32_t crc, const uint8_t* data, size_t count) {
    while (count >= kSlices) {
        // The register only overlaps the first four bytes, so it is mixed in there and then
        // restarted from 0.
        const uint32_t word0 = LoadLittle32(data) ^ crc;
        const uint32_t word1 = LoadLittle32(data + 4);
        const uint32_t word2 = LoadLittle32(data + 8);
        const uint32_t word3 = LoadLittle32(data + 12);
        crc = 0;
        const uint32_t words[4] = {word0, word1, word2, word3};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b)
                crc ^= kTables[kSlices - 1 - (4 * w + b)][(words[w] >> (8 * b)) & 0xFF];
        data += kSlices;
        count -= kSlices;
    }
    return UpdateBytes(crc, data, count);
}

#ifdef ZV_CRC32_CLMUL

// Folding with carry-less multiplication: four 128-bit lanes are folded 64
// bytes ahead at a time, then into one lane, then reduced to 32 bits with a
// Barrett reduction. The constants are powers of x modulo the polynomial
// (bit-reflected), for fold distances of 512 and 128 bits and for the final
// 64-bit step, and the polynomial with its Barrett quotient.
constexpr size_t kClmulMinimum = 64;

// The target attribute permits these instructions whatever the build flags are, so this code may
// run only after HasClmul has returned true.
__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i lane, __m128i next,
                                                      __m128i constants) {
    // Each half of the lane is multiplied by its own constant, 0x00 pairing the low halves and
    // 0x11 the high ones; XOR then adds the data found at the new place.
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(high, low), next);
}

__attribute__((target("pclmul,sse4.1"))) __m128i Load(const uint8_t* data) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
}

// Checksums `count` bytes, a multiple of 16 and at least 64.
__attribute__((target("pclmul,sse4.1"))) uint32_t UpdateClmul(uint32_t crc, const uint8_t* data,
                                                              size_t count) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i k5k0 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);

    // As in the table code, the register goes into the first four bytes of the data.
    __m128i x1 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = Load(data + 16);
    __m128i x3 = Load(data + 32);
    __m128i x4 = Load(data + 48);
    data += 64;
    count -= 64;
    while (count >= 64) {
        x1 = Fold(x1, Load(data), k1k2);
        x2 = Fold(x2, Load(data + 16), k1k2);
        x3 = Fold(x3, Load(data + 32), k1k2);
        x4 = Fold(x4, Load(data + 48), k1k2);
        data += 64;
        count -= 64;
    }
    // x1 holds the earliest data and moves 16 bytes with each fold, so the lanes must be taken in
    // the order x2, x3, x4.
    x1 = Fold(x1, x2, k3k4);
    x1 = Fold(x1, x3, k3k4);
    x1 = Fold(x1, x4, k3k4);
    while (count >= 16) {
        x1 = Fold(x1, Load(data), k3k4);
        data += 16;
        count -= 16;
    }

    // 128 bits to 64.
    const __m128i mask32 = _mm_setr_epi32(-1, 0, -1, 0);
    // 0x10 multiplies the low half of x1 by the high half of k3k4.
    x2 = _mm_clmulepi64_si128(x1, k3k4, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_and_si128(x1, mask32);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5k0, 0x00), x2);

    // Barrett reduction to 32 bits.
    x2 = _mm_and_si128(x1, mask32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x10);
    x2 = _mm_and_si128(x2, mask32);
    x2 = _mm_clmulepi64_si128(x2, poly, 0x00);
    x1 = _mm_xor_si128(x1, x2);
    // The remainder stands in bits 32 to 63, hence element 1.
    return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

bool HasClmul() {
    // The processor is asked once; later calls reuse the answer.
    static const bool supported =
        __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return supported;
}

#endif

} // namespace

void CCrc32::Update(const void* data, size_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
#ifdef ZV_CRC32_CLMUL
    if (count >= kClmulMinimum && HasClmul()) {
        // Rounds down to whole 16-byte blocks: of 100 bytes, 96 are folded and 4 are left for
        // UpdateSliced.
        const size_t folded = count & ~static_cast<size_t>(15);
        m_register = UpdateClmul(m_register, bytes, folded);
        bytes += folded;
        count -= folded;
    }
#endif
    m_register = UpdateSliced(m_register, bytes, count);
}

// For a size of 0 the untouched register is inverted, which gives 0.
uint32_t Crc32Of(const void* data, size_t size) {
    CCrc32 crc;
    crc.Update(data, size);
    return crc.Result();
}
