#include "common/SpillFile.h"

#include <utility>
#include <vector>

namespace {

constexpr uint32_t kMemoryBlockSize = 64 * 1024;

} // namespace

CSpillFile::CSpillFile(uint64_t nMemoryBudget, ScratchOpener openScratch)
    : m_nMemoryBudget(nMemoryBudget), m_openScratch(std::move(openScratch)),
      m_memory(kMemoryBlockSize) {}

CFile& CSpillFile::Active() const {
    if (m_pScratch)
        return *m_pScratch;
    return m_memory;
}

void CSpillFile::Write(const void* buffer, size_t count) {
    if (!m_pScratch && m_openScratch && count > m_nMemoryBudget - m_memory.GetLength())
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
