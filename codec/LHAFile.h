#pragma once
// Common base of the compressing and the expanding filter: a CFile over no
// disk file that tells a callback how far its work has come.

#include "common/File.h"

#include <cstdint>

// Receives {total, done} in bytes and the caller's context; returns zero to
// cancel the work.
using LHAPROGRESSPROC = unsigned char (*)(const uint32_t* pProgress, void* pContext);

class CLHAFile : public CFile {
public:
    CLHAFile(LHAPROGRESSPROC pfnProgress, void* pContext)
        : m_pfnProgress(pfnProgress), m_pContext(pContext) {}

    // Passes (total, done) to the callback, if any; throws CUserException when
    // it answers zero.
    void Report(uint32_t nTotal, uint32_t nDone) const;

private:
    LHAPROGRESSPROC m_pfnProgress;
    void* m_pContext;
};
