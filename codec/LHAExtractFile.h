#pragma once
// A read-only file that holds the expanded content of a compressed container.
// The constructor expands everything at once, into memory up to a budget and
// beyond it into a scratch file that the caller provides.

#include "codec/LHAFile.h"
#include "common/SpillFile.h"

#include <cstdint>
#include <functional>

class CLHAExtractFile : public CLHAFile {
public:
    // Reads the container that starts at the position of `source` (not owned;
    // afterwards its position lies somewhere inside the container). Throws
    // CFileException::invalidFile for a corrupt or truncated container and
    // CUserException when the callback cancels.
    CLHAExtractFile(CFile& source, LHAPROGRESSPROC pfnProgress, void* pContext);
    // What a caller with large bodies adds: at most nMemoryBudget bytes are
    // kept in memory (a larger content goes to the file that openScratch
    // opens), and a stored content, which reports no progress, asks goOn
    // between pieces (CUserException when it answers false).
    struct Limits {
        uint64_t nMemoryBudget = UINT64_MAX;
        CSpillFile::ScratchOpener openScratch;
        std::function<bool()> goOn;
    };
    CLHAExtractFile(CFile& source, LHAPROGRESSPROC pfnProgress, void* pContext, Limits limits);

    uint64_t GetPosition() const override { return m_data.GetPosition(); }
    uint64_t Seek(int64_t offset, SeekPosition from) override { return m_data.Seek(offset, from); }
    uint64_t GetLength() override { return m_data.GetLength(); }
    size_t Read(void* buffer, size_t count) override { return m_data.Read(buffer, count); }
    // Not supported: throws CFileException::endOfFile.
    void Write(const void* buffer, size_t count) override;
    void Flush() override {}

private:
    void Expand(CFile& source);
    void Copy(CFile& source, uint32_t n);
    void Decode(CFile& source, uint32_t n);

    std::function<bool()> m_goOn;
    CSpillFile m_data;
};
