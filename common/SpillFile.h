#pragma once
// A file that is written once from its start and read afterwards (an
// expanded stream), held in memory up to a budget and beyond it in a scratch
// file on disk: its size costs no more memory than the budget.

#include "common/BlockMemFile.h"
#include "common/File.h"

#include <cstdint>
#include <functional>
#include <memory>

class CSpillFile : public CFile {
public:
    // Opens the empty scratch file that takes the content once it outgrows
    // the budget; throws the CFileException of its failure.
    using ScratchOpener = std::function<std::unique_ptr<CFile>()>;

    // Without an opener everything stays in memory.
    explicit CSpillFile(uint64_t nMemoryBudget = UINT64_MAX, ScratchOpener openScratch = {});

    uint64_t GetPosition() const override { return Active().GetPosition(); }
    uint64_t Seek(int64_t offset, SeekPosition from) override {
        return Active().Seek(offset, from);
    }
    uint64_t GetLength() override { return Active().GetLength(); }
    size_t Read(void* buffer, size_t count) override { return Active().Read(buffer, count); }
    // Moves the content to the scratch file first when it would outgrow the
    // budget; a full disk throws CFileException::diskFull.
    void Write(const void* buffer, size_t count) override;
    void Flush() override { Active().Flush(); }

    bool IsSpilled() const { return m_pScratch != nullptr; }

private:
    CFile& Active() const;
    void Spill();

    uint64_t m_nMemoryBudget;
    ScratchOpener m_openScratch;
    mutable CBlockMemFile m_memory;
    std::unique_ptr<CFile> m_pScratch;
};
