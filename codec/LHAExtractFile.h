#pragma once
// A read-only file that holds the expanded content of a compressed container.
// The constructor expands everything at once; reads are then memory copies.

#include "codec/LHAFile.h"
#include "common/BlockMemFile.h"

#include <cstdint>

class CLHAExtractFile : public CLHAFile {
public:
    // Reads the container that starts at the position of `source` (not owned;
    // afterwards its position lies somewhere inside the container). Throws
    // CFileException::invalidFile for a corrupt or truncated container and
    // CUserException when the callback cancels.
    CLHAExtractFile(CFile& source, LHAPROGRESSPROC pfnProgress, void* pContext);

    uint64_t GetPosition() const override { return m_data.GetPosition(); }
    uint64_t Seek(int64_t offset, SeekPosition from) override { return m_data.Seek(offset, from); }
    uint64_t GetLength() override { return m_data.GetLength(); }
    size_t Read(void* buffer, size_t count) override { return m_data.Read(buffer, count); }
    // Not supported: throws CFileException::endOfFile.
    void Write(const void* buffer, size_t count) override;
    void Flush() override {}

private:
    void Decode(CFile& source, uint32_t n);

    CBlockMemFile m_data;
};
