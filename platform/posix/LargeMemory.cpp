#include "platform/LargeMemory.h"

#include <cerrno>
#include <cstdint>
#include <sys/mman.h>

namespace platform {

namespace {

// The size of the system's large pages on x86-64; elsewhere the advice
// below is simply not taken.
constexpr size_t kLargePage = size_t(2) << 20;

} // namespace

LargeMemory::~LargeMemory() {
    Free();
}

void LargeMemory::Free() {
    if (m_pMapping != nullptr)
        munmap(m_pMapping, m_nMapped);
    m_pMapping = nullptr;
    m_nMapped = 0;
    m_pData = nullptr;
    m_nSize = 0;
}

OsError LargeMemory::Take(size_t size) {
    Free();
    if (size == 0)
        return 0;
    // Large pages lie on their own boundaries: a buffer of at least one
    // starts on one, at the cost of address space only.
    const bool bLarge = size >= kLargePage;
    const size_t extra = bLarge ? kLargePage : 0;
    if (size > SIZE_MAX - extra)
        return ENOMEM;
    void* mapping =
        mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return errno;
    m_pMapping = mapping;
    m_nMapped = size + extra;
    const auto address = reinterpret_cast<uintptr_t>(mapping);
    m_pData = reinterpret_cast<uint8_t*>(bLarge ? (address + kLargePage - 1) & ~(kLargePage - 1)
                                                : address);
    m_nSize = size;
    // Only advice: a system without large pages, or short of them, gives
    // small ones as it would anyway.
    if (bLarge)
        madvise(m_pData, size, MADV_HUGEPAGE);
    return 0;
}

} // namespace platform
