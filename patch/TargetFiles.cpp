#include "patch/TargetFiles.h"

#include "common/Crc32.h"
#include "common/DiskFile.h"
#include "platform/SafeFolder.h"

namespace {

// Large enough that the copies of a data block, which mostly go forward
// through the old version, rarely leave the buffer and cost a system call.
constexpr uint32_t kBufferSize = 64 * 1024;

std::unique_ptr<CDiskFile> OpenDiskFile(const platform::SafeFolder& folder,
                                        const std::string& relative, platform::OpenMode mode,
                                        bool ownerOnly = false) {
    platform::NativeFile file;
    const std::string path = folder.FullPath(relative);
    if (const platform::OsError error = folder.OpenFile(relative, mode, file, ownerOnly))
        throw MakeFileException(error, path);
    return std::make_unique<CDiskFile>(std::move(file), path);
}

} // namespace

std::unique_ptr<CBufferedFile> OpenTargetFile(const platform::SafeFolder& folder,
                                              const std::string& relative, int mode,
                                              bool ownerOnly) {
    const auto openMode = mode == CBufferedFile::modeRead ? platform::OpenMode::read
                                                          : platform::OpenMode::createNewReadWrite;
    return std::make_unique<CBufferedFile>(OpenDiskFile(folder, relative, openMode, ownerOnly),
                                           mode, kBufferSize);
}

uint32_t TargetFileCrc32(const platform::SafeFolder& folder, const std::string& relative) {
    try {
        auto file = OpenDiskFile(folder, relative, platform::OpenMode::read);
        return StreamCrc32(*file, kCrcToEnd);
    } catch (const CFileException&) {
        return 0xFFFFFFFFu;
    }
}

uint32_t TargetLinkCrc32(const platform::SafeFolder& folder, const std::string& relative) {
    std::string text;
    if (folder.ReadLink(relative, text) != 0)
        return 0xFFFFFFFFu;
    return Crc32Of(text.data(), text.size());
}
