/*
 * Puts one buffer, shared by reading and writing, in front of a CFile and tracks both where the
 * buffer begins in the file and where the underlying file stands. Read and Write use the buffer
 * first and call FlushBuffer once it is used up; the rest goes straight to the file or through the
 * emptied buffer. Seek, Flush and Close rely on the same FlushBuffer, which brings the two offsets
 * together again. The buffer position must not pass the fill, nor the fill the buffer size.
 */
#include "common/BufferedFile.h"

#include "common/DiskFile.h"

#include <algorithm>
#include <cstring>

namespace {

CDiskFile::OpenFlags FlagsForMode(int mode) {
    switch (mode) {
    case CBufferedFile::modeWrite:
        return CDiskFile::modeCreateWrite;
    case CBufferedFile::modeRead:
        return CDiskFile::modeRead;
    // Values outside the enum land here too, and so create or truncate the file.
    default:
        return CDiskFile::modeCreateReadWrite;
    }
}

} // namespace

CBufferedFile::CBufferedFile(const std::string& path, int mode, uint32_t bufferSize)
    : CBufferedFile(std::make_unique<CDiskFile>(path, FlagsForMode(mode)), mode, bufferSize) {}

// Members are initialised in declaration order, so m_nBufferSize must stay declared before
// m_pBuffer. A requested size of 0 becomes 1.
CBufferedFile::CBufferedFile(std::unique_ptr<CFile> file, int mode, uint32_t bufferSize)
    : m_pFile(std::move(file)), m_bCanWrite(mode != modeRead),
      m_nBufferSize(std::max<uint32_t>(bufferSize, 1)),
      m_pBuffer(std::make_unique_for_overwrite<uint8_t[]>(m_nBufferSize)) {}

CBufferedFile::~CBufferedFile() {
    if (!m_pFile)
        return;
    try {
        if (m_bCanWrite)
            FlushBuffer();
    } catch (const CFileException&) {
        // Close reports this; a destructor cannot.
    }
    m_pFile->Abort();
}

CFile& CBufferedFile::Underlying() const {
    if (!m_pFile)
        throw CFileException(CFileException::genericException);
    return *m_pFile;
}

uint64_t CBufferedFile::GetPosition() const {
    return static_cast<uint64_t>(m_nBufferStart) + m_nBufferPos;
}

uint64_t CBufferedFile::Seek(int64_t offset, SeekPosition from) {
    int64_t target = offset;
    if (from == current)
        target += m_nBufferStart + m_nBufferPos;
    else if (from == end)
        target += static_cast<int64_t>(GetFileLength());
    // With the buffer at 100 and 50 bytes filled, targets 100 to 150 only move m_nBufferPos; 99 or
    // 151 flushes and seeks.
    if (target >= m_nBufferStart && target <= m_nBufferStart + m_nBufferFill) {
        m_nBufferPos = static_cast<uint32_t>(target - m_nBufferStart);
        return static_cast<uint64_t>(target);
    }
    FlushBuffer();
    Underlying().Seek(target, begin);
    m_nBufferStart = m_nFilePos = target;
    return static_cast<uint64_t>(target);
}

size_t CBufferedFile::Read(void* buffer, size_t count) {
    if (count == 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    const size_t k = std::min<size_t>(count, m_nBufferFill - m_nBufferPos);
    std::memcpy(out, m_pBuffer.get() + m_nBufferPos, k);
    m_nBufferPos += static_cast<uint32_t>(k);
    const size_t remaining = count - k;
    if (remaining == 0)
        return k;
    // Reached only when the buffered bytes are used up, so FlushBuffer's move to the buffer's end
    // leaves the position unchanged.
    FlushBuffer();
    if (remaining >= m_nBufferSize) {
        const size_t got = Underlying().Read(out + k, remaining);
        m_nFilePos += static_cast<int64_t>(got);
        m_nBufferStart = m_nFilePos;
        return k + got;
    }
    m_nBufferFill = static_cast<uint32_t>(Underlying().Read(m_pBuffer.get(), m_nBufferSize));
    m_nFilePos += m_nBufferFill;
    const size_t m = std::min<size_t>(remaining, m_nBufferFill);
    std::memcpy(out + k, m_pBuffer.get(), m);
    m_nBufferPos = static_cast<uint32_t>(m);
    return k + m;
}

void CBufferedFile::Write(const void* buffer, size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    const size_t k = std::min<size_t>(count, m_nBufferSize - m_nBufferPos);
    if (k > 0) {
        std::memcpy(m_pBuffer.get() + m_nBufferPos, in, k);
        m_bDirty = true;
        m_nBufferPos += static_cast<uint32_t>(k);
        // Overwriting inside a range that was read keeps the bytes behind it: with 8 filled,
        // writing 3 at position 2 leaves the fill at 8.
        m_nBufferFill = std::max(m_nBufferFill, m_nBufferPos);
    }
    if (m_nBufferPos == m_nBufferSize)
        FlushBuffer();
    // Anything left means the buffer was filled to its end and has just been flushed. With size 8
    // and position 6, writing 5 bytes stores 2, flushes, and starts the next buffer with 3.
    const size_t remaining = count - k;
    if (remaining == 0)
        return;
    if (remaining >= m_nBufferSize) {
        Underlying().Write(in + k, remaining);
        m_nBufferStart += static_cast<int64_t>(remaining);
        m_nFilePos += static_cast<int64_t>(remaining);
        return;
    }
    std::memcpy(m_pBuffer.get(), in + k, remaining);
    m_nBufferPos = m_nBufferFill = static_cast<uint32_t>(remaining);
    m_bDirty = true;
}

void CBufferedFile::FlushBuffer() {
    const int64_t bufferEnd = m_nBufferStart + m_nBufferFill;
    if (m_bDirty) {
        // Cleared before the write, so the destructor does not repeat a write that threw.
        m_bDirty = false;
        if (m_nFilePos != m_nBufferStart)
            Underlying().Seek(m_nBufferStart, begin);
        Underlying().Write(m_pBuffer.get(), m_nBufferFill);
        m_nFilePos = bufferEnd;
    } else if (m_nFilePos != bufferEnd) {
        m_nFilePos = bufferEnd;
        Underlying().Seek(m_nFilePos, begin);
    }
    m_nBufferStart = m_nFilePos;
    m_nBufferPos = 0;
    m_nBufferFill = 0;
}

void CBufferedFile::Flush() {
    const uint64_t position = GetPosition();
    FlushBuffer();
    // FlushBuffer stops at the buffer's end; a caller who stood in the middle has to be moved
    // back.
    if (GetPosition() != position)
        Seek(static_cast<int64_t>(position), begin);
}

void CBufferedFile::Close() {
    if (!m_pFile)
        return;
    if (m_bCanWrite)
        FlushBuffer();
    // Giving up ownership first leaves the object closed even if the file's Close throws.
    std::unique_ptr<CFile> file = std::move(m_pFile);
    file->Close();
}

uint64_t CBufferedFile::GetFileLength() const {
    const uint64_t bufferEnd = static_cast<uint64_t>(m_nBufferStart) + m_nBufferFill;
    return std::max(Underlying().GetLength(), bufferEnd);
}
