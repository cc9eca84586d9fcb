#pragma once
// A file that is written once from its start and read afterwards (an
// expanded stream), held in memory up to a budget and beyond it in a scratch
// file on disk: its size costs no more memory than the budget. A writer that
// knows the whole length in advance says so first, and the content then
// takes one piece of memory of that size, or the scratch file at once.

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
    ~CSpillFile() override;

    // The length the content will have, told before the first write (later
    // it changes nothing). A content of some megabytes within the budget
    // then goes to one piece of memory taken from the system in large pages
    // where it has them; a fresh small block for every 64 KiB cost a page
    // fault for every 4 KiB. Beyond the budget the scratch file is opened now, so that
    // nothing is copied into it later. A write past the told length throws
    // CFileException::diskFull.
    void Expect(uint64_t length);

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
    class CWholeMemory;

    CFile& Active() const;
    void Spill();

    uint64_t m_nMemoryBudget;
    ScratchOpener m_openScratch;
    mutable CBlockMemFile m_memory;
    std::unique_ptr<CWholeMemory> m_pWhole; // when the length was told
    std::unique_ptr<CFile> m_pScratch;
};
