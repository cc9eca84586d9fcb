#pragma once
// The standard CRC-32 (reflected polynomial 0xEDB88320, as in ZIP and
// Ethernet) that identifies file contents, diff files and the patcher.

#include <cstddef>
#include <cstdint>
#include <string>

class CFile;

class CCrc32 {
public:
    CCrc32() = default;

    // Starts a new checksum.
    void Reset() { m_register = 0xFFFFFFFFu; }
    // Adds `count` bytes to the checksum.
    void Update(const void* data, size_t count);
    // The checksum of everything added since the last Reset.
    uint32_t Result() const { return ~m_register; }

private:
    uint32_t m_register = 0xFFFFFFFFu;
};

// Checksum of `size` bytes in one call.
uint32_t Crc32Of(const void* data, size_t size);

// Checksum of a whole file named by its path; 0xFFFFFFFF when the file
// cannot be opened or read (never throws for file errors).
uint32_t FileCrc32(const std::string& path);
// The same, telling the system's reason (errno-like, 0 on success) when the
// file cannot be opened or read; `crc` is 0xFFFFFFFF then.
int FileCrc32(const std::string& path, uint32_t& crc);

// Reads from the current position of `file` and checksums `count` bytes of
// it, or everything up to the end when `count` is kCrcToEnd. The position
// is left after the last read, which may lie beyond the counted bytes.
// Exceptions of the file's Read pass through.
inline constexpr uint32_t kCrcToEnd = 0xFFFFFFFFu;
uint32_t StreamCrc32(CFile& file, uint32_t count);
