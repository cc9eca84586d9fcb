#pragma once
// A file held in memory as equal blocks that are allocated one at a time and
// never move, for streams whose length is not known in advance.

#include "common/File.h"

#include <cstdint>
#include <memory>

class CBlockMemFile : public CFile {
public:
    static constexpr uint32_t kTableStep = 1024;

    explicit CBlockMemFile(uint32_t blockSize = 4096);

    uint64_t GetPosition() const override;
    // A target beyond the end lands on the end; one before the start throws
    // CFileException::badSeek.
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    // Truncates (the position moves back to the new end if it was beyond) or
    // extends with undefined bytes (the position stays).
    void SetLength(uint64_t length) override;
    uint64_t GetLength() override;
    // Returns fewer bytes than asked only at the end of the file.
    size_t Read(void* buffer, size_t count) override;
    // Overwrites from the position and extends the file past its end.
    void Write(const void* buffer, size_t count) override;
    void Flush() override {}
    // Frees every block but the first: the file is empty and usable again.
    void Close() override;
    void Abort() override { Close(); }

    uint32_t GetBlockSize() const { return m_nBlockSize; }
    size_t GetBlockCount() const { return m_nBlockCount; }
    size_t GetTableCapacity() const { return m_nTableCapacity; }
    uint32_t GetLastBlockFill() const { return m_nLastFill; }

private:
    using Block = std::unique_ptr<uint8_t[]>;

    uint64_t Length() const;
    void AppendBlock();
    void GrowTable(size_t capacity);
    void FreeBlocksFrom(size_t first);

    uint32_t m_nBlockSize;
    std::unique_ptr<Block[]> m_pTable;
    size_t m_nTableCapacity = 0;
    size_t m_nBlockCount = 0;
    uint32_t m_nLastFill = 0;
    size_t m_nCurBlock = 0;
    uint32_t m_nCurOffset = 0;
};
