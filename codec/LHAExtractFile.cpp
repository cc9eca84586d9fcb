#include "codec/LHAExtractFile.h"

#include "codec/BitStream.h"
#include "codec/ContainerIo.h"
#include "codec/Decoder.h"
#include "codec/LhaFormat.h"

#include <algorithm>
#include <memory>

CLHAExtractFile::CLHAExtractFile(CFile& source, LHAPROGRESSPROC pfnProgress, void* pContext)
    : CLHAFile(pfnProgress, pContext), m_data(4096) {
    const uint32_t word = lha::ReadWord(source);
    const uint32_t n = word & lha::kMaxLength;
    if (word & lha::kStoredFlag)
        lha::CopyBytes(source, m_data, n);
    else
        Decode(source, n);
    m_data.SeekToBegin();
}

void CLHAExtractFile::Write(const void*, size_t) {
    throw CFileException(CFileException::endOfFile, -1);
}

void CLHAExtractFile::Decode(CFile& source, uint32_t n) {
    Report(n, 0);
    const uint32_t m = lha::ReadWord(source);
    CBitStream bits(source, true, m);
    const auto decoder = std::make_unique<lha::CDecoder>(bits);
    for (uint32_t left = n; left != 0;) {
        const uint32_t count = std::min<uint32_t>(left, lha::CDecoder::kChunkSize);
        decoder->DecodeChunk(count);
        m_data.Write(decoder->Chunk(), count);
        left -= count;
        Report(n, n - left);
    }
    bits.Finish();
}
