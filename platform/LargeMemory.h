#pragma once
// Memory for one large buffer, taken straight from the system in pages that
// it may make large: every fresh page costs a fault when it is first
// touched, and on a buffer of many megabytes those faults cost more than
// filling it (on a virtual machine up to 15 microseconds each).

#include "platform/FileIo.h"

#include <cstddef>
#include <cstdint>

namespace platform {

class LargeMemory {
public:
    LargeMemory() = default;
    LargeMemory(const LargeMemory&) = delete;
    LargeMemory& operator=(const LargeMemory&) = delete;
    ~LargeMemory();

    // Takes `size` bytes (undefined content) and gives up what was held
    // before. An empty size takes nothing and succeeds. Fails where the
    // address space has no room.
    OsError Take(size_t size);
    void Free();

    uint8_t* Data() const { return m_pData; }
    size_t Size() const { return m_nSize; }

private:
    uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    // What was mapped, which begins before the data where it was aligned.
    void* m_pMapping = nullptr;
    size_t m_nMapped = 0;
};

} // namespace platform
