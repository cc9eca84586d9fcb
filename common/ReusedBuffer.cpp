#include "common/ReusedBuffer.h"

uint8_t* CReusedBuffer::Take(size_t size) {
    if (size > m_nSize) {
        // The old block goes first, so that the two are never held at once.
        m_pData.reset();
        m_nSize = 0;
        m_pData = std::make_unique_for_overwrite<uint8_t[]>(size);
        m_nSize = size;
    }
    return m_pData.get();
}
