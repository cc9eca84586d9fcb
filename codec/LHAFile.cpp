/*
 * A zero answer from the callback becomes an exception that unwinds the caller's work.
 */
#include "codec/LHAFile.h"

void CLHAFile::Report(uint32_t nTotal, uint32_t nDone) const {
    if (m_pfnProgress == nullptr)
        return;
    const uint32_t progress[2] = {nTotal, nDone};
    if (m_pfnProgress(progress, m_pContext) == 0)
        throw CUserException();
}
