/*
 * Opens, creates and checksums entries below a SafeFolder. One helper does each file open by
 * relative name and turns an error code into an exception that carries the full path. The checksum
 * of a file catches that exception and answers with a reserved value instead, while the checksum
 * of a link opens no file here.
 */
#include "patch/TargetFiles.h"

#include "common/Crc32.h"
#include "common/DiskFile.h"
#include "common/ReusedBuffer.h"
#include "platform/SafeFolder.h"

#include <algorithm>
#include <memory>

namespace {

// Large reads for the checksum; also how often it asks whether to stop.
constexpr size_t kCrcPieceSize = 256 * 1024;

std::unique_ptr<CDiskFile> OpenDiskFile(const platform::SafeFolder& folder,
                                        const std::string& relative, platform::OpenMode mode,
                                        bool ownerOnly = false) {
    platform::NativeFile file;
    const std::string path = folder.FullPath(relative);
    // The open goes by the relative name; the full path only goes into the exception and the
    // returned object.
    if (const platform::OsError error = folder.OpenFile(relative, mode, file, ownerOnly))
        throw MakeFileException(error, path);
    return std::make_unique<CDiskFile>(std::move(file), path);
}

} // namespace

std::unique_ptr<CDiskFile> OpenTargetFile(const platform::SafeFolder& folder,
                                          const std::string& relative) {
    return OpenDiskFile(folder, relative, platform::OpenMode::read);
}

std::unique_ptr<CDiskFile> CreateTargetFile(const platform::SafeFolder& folder,
                                            const std::string& relative, bool ownerOnly) {
    return OpenDiskFile(folder, relative, platform::OpenMode::createNewReadWrite, ownerOnly);
}

uint32_t TargetFileCrc32(const platform::SafeFolder& folder, const std::string& relative,
                         CReusedBuffer& buffer, const StopCheck& checkStop) {
    try {
        auto file = OpenDiskFile(folder, relative, platform::OpenMode::read);
        // Never more than the file: a run of small files never touches the
        // pages a full piece would take.
        const size_t pieceSize =
            static_cast<size_t>(std::clamp<uint64_t>(file->GetLength(), 1, kCrcPieceSize));
        // An empty file still asks for one byte, so the first read returns 0 and the result is the
        // CRC of no bytes.
        uint8_t* const piece = buffer.Take(pieceSize);
        CCrc32 crc;
        // A file of 600 KB arrives as 256, 256 and 88 KB, and checkStop runs after the first two.
        while (const size_t got = file->Read(piece, pieceSize)) {
            crc.Update(piece, got);
            // Only a full piece can have more behind it.
            if (got == kCrcPieceSize && checkStop)
                checkStop();
        }
        return crc.Result();
    } catch (const CFileException&) {
        // Failures of the open and of a later read both end here; checkStop must throw another
        // type to get past this handler.
        return 0xFFFFFFFFu;
    }
}

uint32_t TargetLinkCrc32(const platform::SafeFolder& folder, const std::string& relative) {
    std::string text;
    if (folder.ReadLink(relative, text) != 0)
        return 0xFFFFFFFFu;
    return Crc32Of(text.data(), text.size());
}
