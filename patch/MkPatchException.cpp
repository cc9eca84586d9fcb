/*
 * Builds the failure text up front, so what() only hands out a stored string.
 */
#include "patch/MkPatch.h"

#include <utility>

// m_strWhat must stay declared after m_strName, which it reads because strName is already moved
// from.
CMkPatchException::CMkPatchException(int nCode, std::string strName, int nOsError)
    : m_nCode(nCode), m_strName(std::move(strName)), m_nOsError(nOsError),
      m_strWhat("patch failure " + std::to_string(nCode) +
                (m_strName.empty() ? std::string() : ": " + m_strName)) {}
