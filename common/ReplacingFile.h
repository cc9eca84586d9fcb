#pragma once
// An output file that takes the place of its final name only once it is
// complete: it is written without a name in the same folder (or, where the
// file system cannot do that, under a temporary name), and Commit puts it on
// disk, names it and renames it over the final name. Until then a file of
// that name stays as it was, and a run that dies leaves nothing beside it.
// The owner ends every use with Commit or Discard: nothing is removed behind
// its back.

#include "common/File.h"

#include <cstdint>
#include <memory>
#include <string>

class CBufferedFile;
class CDiskFile;

class CReplacingFile {
public:
    // Creates the temporary file, for reading and writing through a buffer of
    // `bufferSize` bytes. Throws CFileException when the final name is a
    // folder or no file can be created beside it.
    CReplacingFile(std::string finalPath, uint32_t bufferSize);
    CReplacingFile(const CReplacingFile&) = delete;
    CReplacingFile& operator=(const CReplacingFile&) = delete;
    ~CReplacingFile();

    // The file to write; not to be used after Commit or Discard.
    CFile& File();
    // Empty while the file has no name.
    const std::string& TemporaryPath() const { return m_strTemporary; }
    const std::string& FinalPath() const { return m_strFinal; }

    // Writes what is buffered, puts the file on disk and moves it over the
    // final name. Throws CFileException when any step fails; the temporary
    // is removed then and the final name keeps what it had.
    void Commit();
    // Removes the temporary (again harmless, also after a failed Commit); a
    // failure to remove it is not reported, as the run is failing already.
    void Discard() noexcept;

private:
    void NameOnDisk();

    std::string m_strFinal;
    std::string m_strTemporary;
    CDiskFile* m_pDisk = nullptr; // owned by m_pFile
    std::unique_ptr<CBufferedFile> m_pFile;
};
