#pragma once
// The -lh5- decoding state: the current block's code tables, a match that
// runs on into the next chunk, and the last 8192 bytes of output.

#include "codec/BitStream.h"
#include "codec/LhaFormat.h"

#include <cstdint>

namespace lha {

class CDecoder {
public:
    static constexpr unsigned kChunkSize = kDicSize;

    explicit CDecoder(CBitStream& bits) : m_bits(bits) {}
    CDecoder(const CDecoder&) = delete;
    CDecoder& operator=(const CDecoder&) = delete;

    // Decodes the next `count` bytes (1 to kChunkSize) of output; they are at
    // Chunk() until the next call. Throws CFileException::invalidFile on a
    // corrupt stream.
    void DecodeChunk(unsigned count);
    const uint8_t* Chunk() const { return m_history + kDicSize; }

private:
    static constexpr unsigned kCTableBits = 12;
    static constexpr unsigned kPTableBits = 8;

    // DecoderBlock.cpp: block headers and their code tables.
    void ReadBlockHeader();
    void ReadSmallTable(unsigned n, unsigned countBits, bool withZ);
    unsigned ReadSmallLength();
    void ReadLiteralLengths();

    // Decoder.cpp: the symbol loop, with the stream's window in `w`.
    using Window = CBitStream::Window;
    // One per symbol: made for each table size, so that its shifts are
    // constants.
    template <unsigned kTableBits>
    unsigned Decode(Window& w, const uint16_t* table, const uint8_t* len, unsigned n);
    unsigned DecodeDistance(Window& w);
    // A code-length symbol of a block header, read from the stream itself.
    unsigned DecodeSmall(unsigned n);
    unsigned WalkTree(const Window& w, unsigned node, unsigned n, unsigned tableBits);
    unsigned CopyMatch(uint8_t* out, unsigned i, unsigned count);

    CBitStream& m_bits;
    unsigned m_nBlockLeft = 0; // symbols of the current block still to decode
    unsigned m_nCopyCount = 0; // bytes of the current match still to copy
    unsigned m_nCopyDistance = 0;
    uint64_t m_nProduced = 0;  // output before the current chunk
    unsigned m_nLastCount = 0; // length of the previous chunk
    uint16_t m_left[kTreeSize] = {};
    uint16_t m_right[kTreeSize] = {};
    uint16_t m_cTable[1u << kCTableBits] = {};
    uint16_t m_ptTable[1u << kPTableBits] = {};
    uint8_t m_cLen[kNC] = {};
    uint8_t m_ptLen[kNT] = {}; // the code-length code, later the distance code
    // The previous 8192 bytes of output, then the chunk being decoded, then
    // room for the words that a match copy writes past the chunk's end.
    static constexpr unsigned kSlack = 8;
    uint8_t m_history[kDicSize + kChunkSize + kSlack] = {};
};

} // namespace lha
