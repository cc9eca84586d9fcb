#include "diff/MkDiff.h"

#include "common/BufferedFile.h"
#include "common/Crc32.h"
#include "common/DiskFile.h"
#include "diff/DiffException.h"
#include "format/DiffFormat.h"
#include "platform/FileSystem.h"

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

// Whatever way a diff of one file is left, no buffer or block list stays
// behind.
struct CMkDiff::CCleanup {
    CMkDiff& diff;
    ~CCleanup() {
        diff.m_blocks = {};
        diff.m_oldData = {};
        diff.m_newData = {};
        diff.m_nOldSize = diff.m_nNewSize = 0;
        diff.m_nStatedOldSize = 0;
    }
};

void CMkDiff::DiffFile(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                       uint32_t newCrc) {
    const uint64_t start = m_pOutput->GetFile().GetPosition();
    CCleanup cleanup{*this};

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

    Announce(oldFile ? &oldPath : nullptr, newPath);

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
        WriteLoadedBlock(newPath);
    }
    ReportDone(newPath, newSize, start);
}

void CMkDiff::DiffLink(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                       uint32_t newCrc) {
    const uint64_t start = m_pOutput->GetFile().GetPosition();
    CCleanup cleanup{*this};
    ReadLink(newPath, newCrc, m_newData);
    m_nNewSize = static_cast<int32_t>(m_newData.size());
    if (!oldPath.empty()) {
        ReadLink(oldPath, oldCrc, m_oldData);
        m_nStatedOldSize = static_cast<uint32_t>(m_oldData.size());
    }
    // The same rules as for a file: a short version takes no part.
    if (m_nStatedOldSize < kMinDiffSize)
        m_nStatedOldSize = 0;
    m_nOldSize = m_nNewSize < kMinDiffSize ? 0 : static_cast<int32_t>(m_nStatedOldSize);
    Announce(m_nStatedOldSize != 0 ? &oldPath : nullptr, newPath);
    WriteLoadedBlock(newPath);
    ReportDone(newPath, m_nNewSize, start);
}

// A link's text, checked against the CRC-32 the folder scan recorded for it.
void CMkDiff::ReadLink(const std::string& path, uint32_t scannedCrc, std::vector<uint8_t>& data) {
    std::string text;
    if (const platform::OsError error = platform::ReadLinkText(path, text))
        throw MakeFileException(error, path);
    data.assign(text.begin(), text.end());
    CheckUnchanged(Crc32Of(data.data(), data.size()), scannedCrc, path);
}

void CMkDiff::Announce(const std::string* oldPath, const std::string& newPath) const {
    CDiffProgress announce;
    announce.nKind = oldPath ? CDiffProgress::kindChanged : CDiffProgress::kindAdded;
    announce.pszPath = oldPath ? oldPath->c_str() : newPath.c_str();
    Report(announce);
}

// Both versions are in m_oldData and m_newData.
void CMkDiff::WriteLoadedBlock(const std::string& newPath) {
    if (m_nNewSize < kMinDiffSize) {
        WriteShortBlock(newPath);
    } else {
        FindBlocksInMemory(m_oldData.data(), m_nOldSize, m_newData.data(), m_nNewSize);
        WriteDataBlock(nullptr, newPath);
    }
}

void CMkDiff::ReportDone(const std::string& newPath, int32_t newSize, uint64_t start) const {
    CDiffProgress done;
    done.nKind = CDiffProgress::kindFileDone;
    done.pszPath = newPath.c_str();
    done.nFileSize = newSize;
    done.nDiffSize = static_cast<int32_t>(m_pOutput->GetFile().GetPosition() - start);
    Report(done);
}
