/*
 * Builds the message of file exceptions and supplies the default length operations of CFile, which
 * work through the virtual Seek of the derived class.
 */
#include "common/File.h"

#include <utility>

namespace {

std::string DescribeCause(CFileException::Cause cause, const std::string& fileName) {
    static const char* const kCauseTexts[] = {
        "no error",
        "generic file error",
        "file not found",
        "bad path",
        "too many open files",
        "access denied",
        "invalid file",
        "cannot remove current folder",
        "folder full",
        "bad seek",
        "hardware I/O error",
        "sharing violation",
        "lock violation",
        "disk full",
        "unexpected end of file",
    };
    // The cause is the index, so the texts must follow the enum's order: 13 gives "disk full", and
    // with a file name "disk full: a.bin".
    std::string text = kCauseTexts[cause];
    if (!fileName.empty())
        text += ": " + fileName;
    return text;
}

} // namespace

// The base class is initialised first and so reads fileName before it is moved away.
CFileException::CFileException(Cause cause, long osError, std::string fileName)
    : std::runtime_error(DescribeCause(cause, fileName)), m_cause(cause), m_lOsError(osError),
      m_strFileName(std::move(fileName)) {}

uint64_t CFile::GetLength() {
    const uint64_t position = Seek(0, current);
    const uint64_t length = Seek(0, end);
    // Restores the caller's position.
    Seek(static_cast<int64_t>(position), begin);
    return length;
}

void CFile::SetLength(uint64_t) {
    throw CFileException(CFileException::genericException);
}
