#pragma once
// The old version of a changed file as the copies of its data block read it:
// a few dozen bytes at a time from anywhere in the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class CFile;
class CReusedBuffer;

namespace platform {
class SafeFolder;
}

class IOldVersion {
public:
    virtual ~IOldVersion() = default;
    // The length when it was opened.
    virtual uint64_t Length() const = 0;
    // Copies up to `count` bytes from `offset` into `out`; fewer only where
    // the old version ends, or has lost bytes since it was opened (someone
    // cut the file short): what is not delivered makes the rebuilt content
    // wrong, which its checksum rejects.
    virtual size_t Read(uint64_t offset, uint8_t* out, size_t count) = 0;
    // Tells that a Read of these bytes comes soon; a version held in memory
    // starts loading them.
    virtual void Prefetch(uint64_t /*offset*/, size_t /*count*/) const {}
};

// Opens the file `relative` of the folder as an old version. A large one is
// viewed in memory, so that no copy costs a system call; where no view can
// be had it is read through a cache of blocks in the memory `blocks` lends.
// Throws the CFileException of a failed open.
std::unique_ptr<IOldVersion> OpenOldVersion(const platform::SafeFolder& folder,
                                            const std::string& relative, CReusedBuffer& blocks);

// An old version read from `file` (kept open by the caller) through the
// cache of blocks.
std::unique_ptr<IOldVersion> CacheOldVersion(CFile& file, CReusedBuffer& blocks);
