#pragma once
// Files of the target folder as the patch engine opens them: always through
// the folder that holds them, never through a symbolic link.

#include "common/DiskFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CReusedBuffer;

namespace platform {
class SafeFolder;
}

// Opens an existing file for reading. Throws the CFileException of the
// failed open, naming the full path.
std::unique_ptr<CDiskFile> OpenTargetFile(const platform::SafeFolder& folder,
                                          const std::string& relative);

// Creates a new file for reading and writing (`ownerOnly`: for its owner
// alone); a name that is taken fails. Throws as OpenTargetFile does.
std::unique_ptr<CDiskFile> CreateTargetFile(const platform::SafeFolder& folder,
                                            const std::string& relative, bool ownerOnly);

// Called every few hundred kilobytes while one file is read or written, so
// that a request to stop is noticed however large the file; it throws to
// stop the work. An empty one is never called.
using StopCheck = std::function<void()>;

// CRC-32 of a whole file of the target, read into the memory `buffer`
// lends; 0xFFFFFFFF when it cannot be opened or read (also for a link or
// anything that is not a regular file). What `checkStop` throws passes
// through.
uint32_t TargetFileCrc32(const platform::SafeFolder& folder, const std::string& relative,
                         CReusedBuffer& buffer, const StopCheck& checkStop = {});

// CRC-32 of the text of a link of the target, the link never followed;
// 0xFFFFFFFF when it cannot be read (also for anything but a link).
uint32_t TargetLinkCrc32(const platform::SafeFolder& folder, const std::string& relative);
