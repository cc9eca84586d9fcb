#pragma once
// The plain disk file: every call is one request to the operating system.
// The buffered file and the patcher do their real input and output with it.

#include "common/File.h"
#include "platform/FileIo.h"

#include <string>

class CDiskFile : public CFile {
public:
    enum OpenFlags {
        modeRead,              // existing file, read only
        modeCreateWrite,       // create or truncate, write only
        modeCreateReadWrite,   // create or truncate, read and write
        modeWriteExisting,     // existing file, write only, content kept
        modeReadWriteExisting, // existing file, read and write, content kept
        modeCreateNew,         // create a file that does not exist yet, read and write
    };

    // Opens the file; throws CFileException (cause from the system's error,
    // the error code and `path`) when it cannot. With `noFollowLinks` a
    // symbolic link as the last component of `path` is refused.
    CDiskFile(const std::string& path, OpenFlags flags, bool noFollowLinks = false);
    // Takes over a file that is already open (for example one opened relative
    // to a folder); `path` names it in exceptions. Its position must be 0.
    CDiskFile(platform::NativeFile file, std::string path);

    uint64_t GetPosition() const override { return m_position; }
    // A target before the start throws CFileException::badSeek.
    uint64_t Seek(int64_t offset, SeekPosition from) override;
    uint64_t GetLength() override;
    void SetLength(uint64_t length) override;
    // Returns fewer bytes than asked only at the end of the file.
    size_t Read(void* buffer, size_t count) override;
    // Writes everything or throws (diskFull when the disk is full).
    void Write(const void* buffer, size_t count) override;
    // Writes go straight to the system; there is nothing to flush.
    void Flush() override {}
    // Puts what was written on disk; throws when the system cannot.
    void SyncData();
    // Throws when the system reports a failure while closing.
    void Close() override;
    // Closes and ignores every failure.
    void Abort() override;

    const std::string& GetFilePath() const { return m_strPath; }
    // The open handle, for a view of the file in memory (platform::FileView).
    const platform::NativeFile& Handle() const { return m_file; }

private:
    [[noreturn]] void Fail(platform::OsError error) const;

    platform::NativeFile m_file;
    std::string m_strPath;
    uint64_t m_position = 0;
};

// The exception for a system error on `path`, with the cause chosen from
// the kind of the error.
CFileException MakeFileException(platform::OsError error, const std::string& path);
