/*
 * Collects the written data in memory and, in Finish, encodes it into a second memory file before
 * the target sees a byte. Only then are the sizes known that choose between the compressed and the
 * stored form.
 */
#include "codec/LHACompressFile.h"

#include "codec/BitStream.h"
#include "codec/ContainerIo.h"
#include "codec/Encoder.h"
#include "codec/LhaFormat.h"

CLHACompressFile::CLHACompressFile(CFile& target, LHAPROGRESSPROC pfnProgress, void* pContext)
    : CLHAFile(pfnProgress, pContext), m_target(target), m_data(4096) {}

size_t CLHACompressFile::Read(void*, size_t) {
    throw CFileException(CFileException::endOfFile, -1);
}

void CLHACompressFile::Finish() {
    if (m_bAbort || m_bFinished)
        return;
    // Set before the work starts, so a call after a failed one does nothing either.
    m_bFinished = true;
    const uint64_t length = m_data.GetLength();
    if (length > lha::kMaxLength)
        throw CFileException(CFileException::invalidFile, -1);
    const auto n = static_cast<uint32_t>(length);

    CBlockMemFile output(4096);
    {
        CBitStream bits(output, false, 0);
        m_data.SeekToBegin();
        lha::EncodeOptions options;
        options.threads = m_nThreads;
        lha::Encode(m_data, n, bits, *this, options);
        bits.Finish();
    }
    const uint64_t m = output.GetLength();
    // Empty input has n = 0, which m cannot undercut, so it becomes a lone word with the stored
    // flag.
    if (m < n) {
        lha::WriteWord(m_target, n);
        lha::WriteWord(m_target, static_cast<uint32_t>(m));
        output.SeekToBegin();
        lha::CopyBytes(output, m_target, static_cast<uint32_t>(m));
    } else {
        lha::WriteWord(m_target, n | lha::kStoredFlag);
        m_data.SeekToBegin();
        lha::CopyBytes(m_data, m_target, n);
    }
}
