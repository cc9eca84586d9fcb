#include "common/SpillFile.h"

#include "platform/LargeMemory.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kMemoryBlockSize = 64 * 1024;

// A smaller content keeps to the blocks: they come from memory the process
// has touched before, where a piece of its own would be fresh pages, each
// with its fault.
constexpr uint64_t kWholeFrom = uint64_t(4) << 20;

} // namespace

// The content in one piece of memory as long as the told length.
class CSpillFile::CWholeMemory : public CFile {
public:
    // False where the memory cannot be had.
    bool Take(uint64_t length) {
        return length <= SIZE_MAX && m_memory.Take(static_cast<size_t>(length)) == 0;
    }

    uint64_t GetPosition() const override { return m_nPosition; }
    uint64_t GetLength() override { return m_nLength; }

    // As the blocks do: a target beyond the end lands on the end.
    uint64_t Seek(int64_t offset, SeekPosition from) override {
        int64_t base = 0;
        if (from == current)
            base = static_cast<int64_t>(m_nPosition);
        else if (from == end)
            base = static_cast<int64_t>(m_nLength);
        int64_t target = 0;
        if (__builtin_add_overflow(base, offset, &target) || target < 0)
            throw CFileException(CFileException::badSeek, -1);
        m_nPosition = std::min(static_cast<size_t>(target), m_nLength);
        return m_nPosition;
    }

    size_t Read(void* buffer, size_t count) override {
        const size_t n = std::min(count, m_nLength - m_nPosition);
        if (n != 0)
            std::memcpy(buffer, m_memory.Data() + m_nPosition, n);
        m_nPosition += n;
        return n;
    }

    void Write(const void* buffer, size_t count) override {
        if (count > m_memory.Size() - m_nPosition)
            throw CFileException(CFileException::diskFull, -1);
        if (count != 0)
            std::memcpy(m_memory.Data() + m_nPosition, buffer, count);
        m_nPosition += count;
        m_nLength = std::max(m_nLength, m_nPosition);
    }

private:
    platform::LargeMemory m_memory;
    size_t m_nLength = 0;
    size_t m_nPosition = 0;
};

CSpillFile::CSpillFile(uint64_t nMemoryBudget, ScratchOpener openScratch)
    : m_nMemoryBudget(nMemoryBudget), m_openScratch(std::move(openScratch)),
      m_memory(kMemoryBlockSize) {}

CSpillFile::~CSpillFile() = default;

CFile& CSpillFile::Active() const {
    if (m_pScratch)
        return *m_pScratch;
    if (m_pWhole)
        return *m_pWhole;
    return m_memory;
}

void CSpillFile::Expect(uint64_t length) {
    if (m_pScratch || m_pWhole || m_memory.GetLength() != 0 || length < kWholeFrom)
        return;
    if (m_openScratch && length > m_nMemoryBudget) {
        m_pScratch = m_openScratch();
        return;
    }
    auto whole = std::make_unique<CWholeMemory>();
    // Without that memory the blocks take the content as they grow.
    if (whole->Take(length))
        m_pWhole = std::move(whole);
}

void CSpillFile::Write(const void* buffer, size_t count) {
    // A told length within the budget keeps every write within it.
    if (!m_pScratch && !m_pWhole && m_openScratch && count > m_nMemoryBudget - m_memory.GetLength())
        Spill();
    Active().Write(buffer, count);
}

void CSpillFile::Spill() {
    std::unique_ptr<CFile> scratch = m_openScratch();
    const uint64_t position = m_memory.GetPosition();
    m_memory.SeekToBegin();
    std::vector<uint8_t> piece(kMemoryBlockSize);
    for (size_t n; (n = m_memory.Read(piece.data(), piece.size())) != 0;)
        scratch->Write(piece.data(), n);
    scratch->Seek(static_cast<int64_t>(position), CFile::begin);
    m_memory.Close();
    m_pScratch = std::move(scratch);
}
