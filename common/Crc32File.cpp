#include "common/Crc32.h"
#include "common/File.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The stream form reads in these pieces: the buffered files pass reads of
// this size straight to the disk.
constexpr size_t kStreamPiece = 4096;
// Whole files are read in larger pieces; the result does not depend on it.
constexpr size_t kFilePiece = 1 << 16;

} // namespace

uint32_t FileCrc32(const std::string& path) {
    uint32_t crc = 0;
    FileCrc32(path, crc);
    return crc;
}

int FileCrc32(const std::string& path, uint32_t& crc) {
    crc = 0xFFFFFFFFu;
    platform::NativeFile file;
    if (const platform::OsError error = file.Open(path, platform::OpenMode::read))
        return error;
    const auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kFilePiece);
    CCrc32 sum;
    for (;;) {
        size_t got = 0;
        if (const platform::OsError error = file.Read(buffer.get(), kFilePiece, got))
            return error;
        sum.Update(buffer.get(), got);
        if (got < kFilePiece) {
            crc = sum.Result();
            return 0;
        }
    }
}

uint32_t StreamCrc32(CFile& file, uint32_t count) {
    std::vector<uint8_t> buffer(kStreamPiece);
    CCrc32 crc;
    uint32_t remaining = count;
    for (;;) {
        const size_t got = file.Read(buffer.data(), buffer.size());
        const size_t taken = count == kCrcToEnd ? got : std::min<size_t>(got, remaining);
        crc.Update(buffer.data(), taken);
        if (count != kCrcToEnd)
            remaining -= static_cast<uint32_t>(taken);
        if (got < buffer.size() || (count != kCrcToEnd && remaining == 0))
            return crc.Result();
    }
}
