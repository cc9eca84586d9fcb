#include "diff/MkDiff.h"

#include "common/BufferedFile.h"
#include "common/Crc32.h"
#include "diff/DiffException.h"
#include "format/DiffFormat.h"

#include <optional>

namespace {

constexpr uint32_t kFileBufferSize = 1024;
// Shorter versions are stored without looking for equal blocks.
constexpr int32_t kMinDiffSize = 6;
// Above the critical size, a new version up to this length is stored
// without the old one, and a bigger one is matched while streaming...
constexpr int32_t kMaxUnstreamedSize = 32767;
// ...against an old version of at least this length.
constexpr int32_t kMinStreamedOldSize = 1024;
// Offsets and lengths in a data block are 32-bit and taken as signed.
constexpr uint64_t kFileLimit = uint64_t{1} << 31;

void CheckUnchanged(uint32_t readCrc, uint32_t scannedCrc, const std::string& path) {
    if (readCrc != scannedCrc)
        throw CDiffLimitException(CDiffLimitException::fileChanged, path);
}

int32_t CheckedLength(CBufferedFile& file, const std::string& path) {
    const uint64_t length = file.GetFileLength();
    if (length >= kFileLimit)
        throw CDiffLimitException(CDiffLimitException::fileTooLarge, path);
    return static_cast<int32_t>(length);
}

// Reads the first `size` bytes of the file and checks them against the CRC-32
// the folder scan recorded for it.
void ReadWhole(CBufferedFile& file, int32_t size, std::vector<uint8_t>& data, uint32_t scannedCrc,
               const std::string& path) {
    data.resize(static_cast<size_t>(size));
    file.SeekToBegin();
    CBigEndianStream(file).GetBytes(data.data(), data.size());
    CheckUnchanged(Crc32Of(data.data(), data.size()), scannedCrc, path);
}

} // namespace

CMkDiff::CMkDiff(CBigEndianStream& output, int32_t criticalSize, DiffCallback callback, void* user)
    : m_pOutput(&output), m_nCriticalSize(criticalSize), m_pCallback(callback), m_pUserData(user) {}

CMkDiff::~CMkDiff() = default;

void CMkDiff::Report(const CDiffProgress& progress) const {
    if (m_pCallback && !m_pCallback(&progress, m_pUserData))
        throw CUserException();
}

void CMkDiff::ReportProgress(int64_t done, int64_t total) const {
    CDiffProgress progress;
    progress.nKind = CDiffProgress::kindProgress;
    progress.nDone = done;
    progress.nTotal = total;
    Report(progress);
}

void CMkDiff::DiffFile(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                       uint32_t newCrc) {
    const uint64_t start = m_pOutput->GetFile().GetPosition();
    // Whatever way this call is left, no buffer or block list stays behind.
    struct Cleanup {
        CMkDiff& diff;
        ~Cleanup() {
            diff.m_blocks = {};
            diff.m_oldData = {};
            diff.m_newData = {};
            diff.m_nOldSize = diff.m_nNewSize = 0;
            diff.m_nStatedOldSize = 0;
        }
    } cleanup{*this};

    CBufferedFile newFile(newPath, CBufferedFile::modeRead, kFileBufferSize);
    std::optional<CBufferedFile> oldFile;
    int32_t oldSize = 0;
    if (!oldPath.empty()) {
        oldFile.emplace(oldPath, CBufferedFile::modeRead, kFileBufferSize);
        oldSize = CheckedLength(*oldFile, oldPath);
    }
    const int32_t newSize = CheckedLength(newFile, newPath);
    if (oldSize < kMinDiffSize) {
        oldFile.reset();
        oldSize = 0;
    }

    CDiffProgress announce;
    announce.nKind = oldFile ? CDiffProgress::kindChanged : CDiffProgress::kindAdded;
    announce.pszPath = oldFile ? oldPath.c_str() : newPath.c_str();
    Report(announce);

    m_nStatedOldSize = static_cast<uint32_t>(oldSize);
    const bool aboveCritical = int64_t{oldSize} + newSize >= m_nCriticalSize;
    if (aboveCritical && newSize > kMaxUnstreamedSize) {
        if (oldSize < kMinStreamedOldSize)
            oldFile.reset();
        std::optional<CBigEndianStream> oldStream;
        if (oldFile)
            oldStream.emplace(*oldFile);
        CBigEndianStream newStream(newFile);
        const CReadCrc read = FindBlocksStreaming(oldStream ? &*oldStream : nullptr,
                                                  oldFile ? oldSize : 0, newStream, newSize);
        if (oldStream)
            CheckUnchanged(read.dwOld, oldCrc, oldPath);
        CheckUnchanged(read.dwNew, newCrc, newPath);
        WriteDataBlock(&newStream, newPath);
    } else {
        // Above the critical size a small new version is stored without the
        // old one; the block still states the old version's length.
        if (aboveCritical || newSize < kMinDiffSize)
            oldFile.reset();
        m_nOldSize = oldFile ? oldSize : 0;
        m_nNewSize = newSize;
        if (oldFile)
            ReadWhole(*oldFile, oldSize, m_oldData, oldCrc, oldPath);
        ReadWhole(newFile, newSize, m_newData, newCrc, newPath);
        if (newSize < kMinDiffSize) {
            WriteShortBlock(newPath);
        } else {
            FindBlocksInMemory(m_oldData.data(), m_nOldSize, m_newData.data(), newSize);
            WriteDataBlock(nullptr, newPath);
        }
    }

    CDiffProgress done;
    done.nKind = CDiffProgress::kindFileDone;
    done.pszPath = newPath.c_str();
    done.nFileSize = newSize;
    done.nDiffSize = static_cast<int32_t>(m_pOutput->GetFile().GetPosition() - start);
    Report(done);
}
