/*
 * Keeps a file's bytes in a table of equal blocks and tracks the position as a block index and an
 * offset. There is at least one block, and the last one is never full: as soon as a write fills
 * it, an empty one follows. That way the end of the file is a valid position inside an existing
 * block, which Seek, Read and Write rely on.
 */
#include "common/BlockMemFile.h"

#include <algorithm>
#include <cstring>

// A block size of 0 becomes 1, since positions are found by dividing by it.
CBlockMemFile::CBlockMemFile(uint32_t blockSize) : m_nBlockSize(std::max<uint32_t>(blockSize, 1)) {
    GrowTable(kTableStep);
    AppendBlock();
}

uint64_t CBlockMemFile::Length() const {
    // With blocks of 4 bytes, 8 bytes of data occupy three blocks, the last with a fill of 0: 2 *
    // 4 + 0 = 8.
    return static_cast<uint64_t>(m_nBlockCount - 1) * m_nBlockSize + m_nLastFill;
}

void CBlockMemFile::GrowTable(size_t capacity) {
    auto table = std::make_unique<Block[]>(capacity);
    // Only the owning pointers move, so the blocks stay at their addresses.
    std::move(m_pTable.get(), m_pTable.get() + m_nBlockCount, table.get());
    m_pTable = std::move(table);
    m_nTableCapacity = capacity;
}

// Adds an empty last block; its memory is not cleared.
void CBlockMemFile::AppendBlock() {
    if (m_nBlockCount == m_nTableCapacity)
        GrowTable(m_nTableCapacity + kTableStep);
    m_pTable[m_nBlockCount] = std::make_unique_for_overwrite<uint8_t[]>(m_nBlockSize);
    ++m_nBlockCount;
    m_nLastFill = 0;
}

// Leaves m_nLastFill and the position alone; the caller must set both to fit the new last block.
void CBlockMemFile::FreeBlocksFrom(size_t first) {
    for (size_t block = first; block < m_nBlockCount; ++block)
        m_pTable[block].reset();
    m_nBlockCount = first;
}

uint64_t CBlockMemFile::GetPosition() const {
    return static_cast<uint64_t>(m_nCurBlock) * m_nBlockSize + m_nCurOffset;
}

uint64_t CBlockMemFile::GetLength() {
    return Length();
}

uint64_t CBlockMemFile::Seek(int64_t offset, SeekPosition from) {
    int64_t base = 0;
    if (from == current)
        base = static_cast<int64_t>(GetPosition());
    else if (from == end)
        base = static_cast<int64_t>(Length());
    int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0)
        throw CFileException(CFileException::badSeek, -1);
    const uint64_t clamped = std::min(static_cast<uint64_t>(target), Length());
    m_nCurBlock = static_cast<size_t>(clamped / m_nBlockSize);
    m_nCurOffset = static_cast<uint32_t>(clamped % m_nBlockSize);
    return clamped;
}

size_t CBlockMemFile::Read(void* buffer, size_t count) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < count) {
        const bool last = m_nCurBlock == m_nBlockCount - 1;
        const uint32_t blockEnd = last ? m_nLastFill : m_nBlockSize;
        const size_t k = std::min<size_t>(count - total, blockEnd - m_nCurOffset);
        // Only the last block can yield 0 bytes, because an offset that reaches the block size is
        // at once turned into the start of the next block.
        if (k == 0 && last)
            break;
        std::memcpy(out + total, m_pTable[m_nCurBlock].get() + m_nCurOffset, k);
        total += k;
        m_nCurOffset += static_cast<uint32_t>(k);
        if (m_nCurOffset == m_nBlockSize) {
            ++m_nCurBlock;
            m_nCurOffset = 0;
        }
    }
    return total;
}

void CBlockMemFile::Write(const void* buffer, size_t count) {
    const auto* in = static_cast<const uint8_t*>(buffer);
    while (count > 0) {
        const size_t k = std::min<size_t>(count, m_nBlockSize - m_nCurOffset);
        std::memcpy(m_pTable[m_nCurBlock].get() + m_nCurOffset, in, k);
        in += k;
        count -= k;
        m_nCurOffset += static_cast<uint32_t>(k);
        if (m_nCurOffset == m_nBlockSize) {
            ++m_nCurBlock;
            m_nCurOffset = 0;
            // Appending here, even when no data is left to write, keeps the last block from being
            // full.
            if (m_nCurBlock == m_nBlockCount)
                AppendBlock();
        } else if (m_nCurBlock == m_nBlockCount - 1 && m_nCurOffset > m_nLastFill) {
            // Overwriting bytes before the end leaves the fill as it is; it grows only when the
            // write passes it.
            m_nLastFill = m_nCurOffset;
        }
    }
}

void CBlockMemFile::SetLength(uint64_t length) {
    const uint64_t oldLength = Length();
    if (length == oldLength)
        return;
    // The extra block holds the remainder, which may be empty: with blocks of 4, a length of 13
    // needs 4 blocks and a fill of 1, and a length of 8 needs 3 and a fill of 0.
    const size_t newCount = static_cast<size_t>(length / m_nBlockSize) + 1;
    const auto newFill = static_cast<uint32_t>(length % m_nBlockSize);
    if (length < oldLength) {
        FreeBlocksFrom(newCount);
        m_nLastFill = newFill;
        // A position in a freed block moves to the new end; one in the new last block is only
        // limited to its fill.
        if (m_nCurBlock >= newCount) {
            m_nCurBlock = newCount - 1;
            m_nCurOffset = newFill;
        } else if (m_nCurBlock == newCount - 1) {
            m_nCurOffset = std::min(m_nCurOffset, newFill);
        }
        return;
    }
    if (m_nTableCapacity < newCount)
        GrowTable(newCount + kTableStep);
    // The bytes that extending adds are cleared, so nothing stale or
    // uninitialised is ever read back.
    const uint64_t oldFill = m_nLastFill;
    // The rest of the old last block can hold bytes from before a truncation.
    std::memset(m_pTable[m_nBlockCount - 1].get() + oldFill, 0, m_nBlockSize - oldFill);
    while (m_nBlockCount < newCount) {
        AppendBlock();
        std::memset(m_pTable[m_nBlockCount - 1].get(), 0, m_nBlockSize);
    }
    m_nLastFill = newFill;
}

void CBlockMemFile::Close() {
    // The table keeps its capacity, and the first block remains so that writing can start again at
    // once.
    FreeBlocksFrom(1);
    m_nLastFill = 0;
    m_nCurBlock = 0;
    m_nCurOffset = 0;
}
