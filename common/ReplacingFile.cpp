#include "common/ReplacingFile.h"

#include "common/BufferedFile.h"
#include "common/DiskFile.h"
#include "platform/FileSystem.h"
#include "platform/Path.h"
#include "platform/TemporaryFile.h"

#include <cerrno>

namespace {

// The name a file has between being complete and taking its final name, and
// all the time where the file system cannot write a file without a name.
constexpr const char* kTemporaryPrefix = "~ZV";

} // namespace

CReplacingFile::CReplacingFile(std::string finalPath, uint32_t bufferSize)
    : m_strFinal(std::move(finalPath)) {
    platform::FileInfo info;
    if (platform::QueryFileInfo(m_strFinal, info, platform::LinkPolicy::followToFolder) == 0 &&
        info.kind == platform::EntryKind::folder)
        throw MakeFileException(EISDIR, m_strFinal);
    platform::NativeFile file;
    if (const platform::OsError error = platform::CreateOutputFile(
            platform::FolderOf(m_strFinal), kTemporaryPrefix, file, m_strTemporary))
        throw MakeFileException(error, m_strFinal);
    // A file without a name fails under the name it is written for.
    auto disk = std::make_unique<CDiskFile>(std::move(file),
                                            m_strTemporary.empty() ? m_strFinal : m_strTemporary);
    m_pDisk = disk.get();
    m_pFile =
        std::make_unique<CBufferedFile>(std::move(disk), CBufferedFile::modeReadWrite, bufferSize);
}

CReplacingFile::~CReplacingFile() = default;

CFile& CReplacingFile::File() {
    return *m_pFile;
}

void CReplacingFile::Commit() {
    try {
        m_pFile->Flush();
        m_pDisk->SyncData();
        if (m_strTemporary.empty())
            NameOnDisk();
        m_pFile->Close();
        if (const platform::OsError error = platform::ReplaceFile(m_strTemporary, m_strFinal))
            throw MakeFileException(error, m_strFinal);
    } catch (...) {
        Discard();
        throw;
    }
}

void CReplacingFile::NameOnDisk() {
    if (const platform::OsError error = platform::NameTemporaryFile(
            m_pDisk->Handle(), platform::FolderOf(m_strFinal), kTemporaryPrefix, m_strTemporary))
        throw MakeFileException(error, m_strFinal);
}

void CReplacingFile::Discard() noexcept {
    if (!m_strTemporary.empty())
        platform::DeleteFileAt(m_strTemporary);
    // Whatever is still buffered goes to a file that has no name any more.
    m_pFile.reset();
}
