#include "patch/BodyScratch.h"

#include "common/BufferedFile.h"
#include "common/DiskFile.h"
#include "patch/MkPatch.h"
#include "platform/Path.h"
#include "platform/Process.h"
#include "platform/TemporaryFile.h"

#include <utility>

namespace {

constexpr uint32_t kScratchBufferSize = 64 * 1024;
constexpr const char* kScratchPrefix = "~KP";

template <typename Action> auto Guarded(const std::string& folder, Action action) {
    try {
        return action();
    } catch (const CFileException&) {
        throw CMkPatchException(patchNoTempFile, folder);
    }
}

// A scratch file whose every failure is the scratch's: the run reports that
// its temporary file could not be made in that folder.
class CScratchFile : public CFile {
public:
    CScratchFile(platform::NativeFile file, std::string folder)
        : m_file(std::make_unique<CDiskFile>(std::move(file), folder), CBufferedFile::modeReadWrite,
                 kScratchBufferSize),
          m_folder(std::move(folder)) {}

    uint64_t GetPosition() const override { return m_file.GetPosition(); }
    uint64_t Seek(int64_t offset, SeekPosition from) override {
        return Guarded(m_folder, [&] { return m_file.Seek(offset, from); });
    }
    uint64_t GetLength() override { return m_file.GetFileLength(); }
    size_t Read(void* buffer, size_t count) override {
        return Guarded(m_folder, [&] { return m_file.Read(buffer, count); });
    }
    void Write(const void* buffer, size_t count) override {
        Guarded(m_folder, [&] {
            m_file.Write(buffer, count);
            return 0;
        });
    }
    void Flush() override {
        Guarded(m_folder, [&] {
            m_file.Flush();
            return 0;
        });
    }

private:
    CBufferedFile m_file;
    std::string m_folder;
};

std::unique_ptr<CFile> Scratch(platform::NativeFile file, const std::string& folder) {
    return std::make_unique<CScratchFile>(std::move(file), folder);
}

} // namespace

// Only a nameless file will do in the target and above it: a named one,
// however briefly, would change the folder's time before the journal has
// noted it, or be an entry outside the target.
std::unique_ptr<CFile> OpenBodyScratch(const std::string& strTarget) {
    platform::NativeFile file;
    // A target the run is about to create lives on the file system of the
    // folder above it.
    for (std::string folder = strTarget;; folder = platform::FolderOf(folder)) {
        if (file.OpenNameless(folder) == 0)
            return Scratch(std::move(file), folder);
        if (folder == platform::FolderOf(folder) || folder == ".")
            break;
    }
    const std::string temporary = platform::GetTemporaryFolder();
    if (platform::OpenScratchFile(temporary, kScratchPrefix, file) == 0)
        return Scratch(std::move(file), temporary);
    throw CMkPatchException(patchNoTempFile, strTarget);
}
