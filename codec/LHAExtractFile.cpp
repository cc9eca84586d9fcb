/*
 * Expands a container during construction, so that later reads and seeks work on finished data.
 * The top bit of the first word selects a plain copy or chunkwise decoding, and the other 31 bits
 * give the content length. Both paths fill the same spill file, which is rewound at the end; an
 * exception on the way means that no object comes into being.
 */
#include "codec/LHAExtractFile.h"

#include "codec/BitStream.h"
#include "codec/ContainerIo.h"
#include "codec/Decoder.h"
#include "codec/LhaFormat.h"

#include <algorithm>
#include <memory>
#include <utility>

CLHAExtractFile::CLHAExtractFile(CFile& source, LHAPROGRESSPROC pfnProgress, void* pContext)
    : CLHAFile(pfnProgress, pContext) {
    Expand(source);
}

CLHAExtractFile::CLHAExtractFile(CFile& source, LHAPROGRESSPROC pfnProgress, void* pContext,
                                 Limits limits)
    : CLHAFile(pfnProgress, pContext), m_goOn(std::move(limits.goOn)),
      m_data(limits.nMemoryBudget, std::move(limits.openScratch)) {
    Expand(source);
}

void CLHAExtractFile::Expand(CFile& source) {
    const uint32_t word = lha::ReadWord(source);
    const uint32_t n = word & lha::kMaxLength;
    m_data.Expect(n);
    if (word & lha::kStoredFlag)
        Copy(source, n);
    else
        Decode(source, n);
    m_data.SeekToBegin();
}

void CLHAExtractFile::Write(const void*, size_t) {
    throw CFileException(CFileException::endOfFile, -1);
}

// A stored content can be as long as an expanded one, but reports no
// progress: the caller is asked between pieces whether to go on.
void CLHAExtractFile::Copy(CFile& source, uint32_t n) {
    constexpr uint32_t kPiece = 1u << 20;
    for (uint32_t left = n; left != 0;) {
        const uint32_t count = std::min(left, kPiece);
        lha::CopyBytes(source, m_data, count);
        left -= count;
        // Not asked after the last piece: 2.5 MiB go over in three pieces with two questions, and
        // up to 1 MiB with none.
        if (left != 0 && m_goOn && !m_goOn())
            throw CUserException();
    }
}

void CLHAExtractFile::Decode(CFile& source, uint32_t n) {
    // Lets the callback cancel before the compressed size is even read.
    Report(n, 0);
    const uint32_t m = lha::ReadWord(source);
    CBitStream bits(source, true, m);
    const auto decoder = std::make_unique<lha::CDecoder>(bits);
    for (uint32_t left = n; left != 0;) {
        const uint32_t count = std::min<uint32_t>(left, lha::CDecoder::kChunkSize);
        // The chunk must be written out before the next round, which decodes through the same
        // decoder.
        decoder->DecodeChunk(count);
        m_data.Write(decoder->Chunk(), count);
        left -= count;
        Report(n, n - left);
    }
    bits.Finish();
}
