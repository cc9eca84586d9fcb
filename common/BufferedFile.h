#pragma once
// A disk file with one private read/write buffer in front of it: small
// reads and writes become buffer copies, transfers of at least the buffer
// size go straight to the disk, and seeking back inside the buffered range
// costs no input or output.

#include "common/File.h"

#include <cstdint>
#include <memory>
#include <string>

class CBufferedFile : public CFile {
public:
    enum Mode { modeWrite = 0, modeRead = 1, modeReadWrite = 2 };

    // Opens `path`: mode 0 creates or truncates for writing, 1 opens an
    // existing file for reading, 2 creates or truncates for both. Throws the
    // CFileException of the failed open.
    CBufferedFile(const std::string& path, int mode, uint32_t bufferSize);
    // Buffers a file that is already open at position 0 (a CDiskFile opened
    // by other means); `mode` tells whether it is flushed on destruction.
    CBufferedFile(std::unique_ptr<CFile> file, int mode, uint32_t bufferSize);
    // Flushes a writable file (errors are swallowed: call Close to see them).
    ~CBufferedFile() override;

    uint64_t GetPosition() const override;
    // Moving inside the buffered range (its end included) touches nothing on
    // disk; anything else writes pending bytes first.
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    // Returns fewer bytes than asked only at the end of the file.
    size_t Read(void* buffer, size_t count) override;
    void Write(const void* buffer, size_t count) override;
    // Writes pending bytes; the buffer is empty afterwards and the position
    // is kept.
    void Flush() override;
    // Flushes a writable file and closes it; throws when either fails. The
    // object must not be used afterwards.
    void Close() override;

    // The larger of the length on disk and the end of the buffered range.
    uint64_t GetFileLength() const;

private:
    // The open underlying file; throws once the object has been closed.
    CFile& Underlying() const;
    // Writes pending bytes and empties the buffer; the position moves to the
    // end of the range that was buffered, where the callers stand anyway or
    // from where they reposition.
    void FlushBuffer();

    std::unique_ptr<CFile> m_pFile; // the underlying disk file
    bool m_bCanWrite;
    uint32_t m_nBufferSize;
    std::unique_ptr<uint8_t[]> m_pBuffer;
    uint32_t m_nBufferPos = 0;
    uint32_t m_nBufferFill = 0;
    bool m_bDirty = false;
    int64_t m_nFilePos = 0;     // where the underlying file's position stands
    int64_t m_nBufferStart = 0; // the file offset of buffer byte 0
};
