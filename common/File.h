#pragma once
// The abstract file every reader and writer of the product works through,
// and the exceptions that file and data errors travel in.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// A file or data error: why it happened, the operating system's error code
// (-1 when there is none) and the file it concerns.
class CFileException : public std::runtime_error {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    CFileException(Cause cause, long osError = -1, std::string fileName = {});

    Cause m_cause;
    long m_lOsError;
    std::string m_strFileName;
};

// A run stopped on request: a callback returned false.
class CUserException : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Positions and lengths are 64-bit in the interface; the file formats that
// are limited to 32 bits check their own limits.
class CFile {
public:
    enum SeekPosition { begin = 0, current = 1, end = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile() = default;

    virtual uint64_t GetPosition() const = 0;
    virtual uint64_t Seek(int64_t offset, SeekPosition from) = 0;
    // Three seeks (to the current position, to the end and back), as the
    // framework's file does; classes that know their length override it.
    virtual uint64_t GetLength();
    virtual void SetLength(uint64_t length);
    virtual size_t Read(void* buffer, size_t count) = 0;
    virtual void Write(const void* buffer, size_t count) = 0;
    virtual void Flush() {}
    virtual void Close() {}
    virtual void Abort() { Close(); }

    uint64_t SeekToBegin() { return Seek(0, begin); }
    uint64_t SeekToEnd() { return Seek(0, end); }
};
