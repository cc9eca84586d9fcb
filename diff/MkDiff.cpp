#include "diff/MkDiff.h"

#include "common/BufferedFile.h"
#include "common/Crc32.h"
#include "common/DiskFile.h"
#include "diff/DiffException.h"
#include "diff/Parallel.h"
#include "diff/SampleIndex.h"
#include "format/DiffFormat.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <atomic>
#include <exception>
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
// From this many bytes in a pair on, the two versions are read at once.
constexpr int64_t kReadInParallel = 1 << 20;
// A version is read in pieces of this size, short enough on any disk that a
// request to stop is heard between them at once.
constexpr size_t kReadPiece = size_t{16} << 20;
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

// Reads the first `size` bytes of the file into `buffer`, in pieces between
// which it gives up once `stop` is set, and checks them against the CRC-32
// the folder scan recorded for it.
std::span<const uint8_t> ReadWhole(CBufferedFile& file, int32_t size, uint32_t scannedCrc,
                                   const std::string& path, CReusedBuffer& buffer,
                                   const std::atomic<bool>& stop) {
    const std::span<uint8_t> data(buffer.Take(static_cast<size_t>(size)),
                                  static_cast<size_t>(size));
    file.SeekToBegin();
    CBigEndianStream stream(file);
    for (size_t done = 0; done < data.size(); done += kReadPiece) {
        if (stop.load(std::memory_order_relaxed))
            return {};
        stream.GetBytes(data.data() + done, std::min(kReadPiece, data.size() - done));
    }
    CheckUnchanged(Crc32Of(data.data(), data.size()), scannedCrc, path);
    return data;
}

// A link's text, checked against the CRC-32 the folder scan recorded for it.
std::vector<uint8_t> ReadLink(const std::string& path, uint32_t scannedCrc) {
    std::string text;
    if (const platform::OsError error = platform::ReadLinkText(path, text))
        throw MakeFileException(error, path);
    std::vector<uint8_t> data(text.begin(), text.end());
    CheckUnchanged(Crc32Of(data.data(), data.size()), scannedCrc, path);
    return data;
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

void CMkDiff::ReportNotBegun(int32_t newSize) const {
    // As the search counts its positions.
    ReportProgress(0, int64_t{newSize} - 2);
}

void CMkDiff::DiffFile(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                       uint32_t newCrc) {
    const uint64_t start = m_pOutput->GetFile().GetPosition();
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

    const auto statedOldSize = static_cast<uint32_t>(oldSize);
    const CVersion newVersion{&newFile, newPath, newCrc, newSize};
    const bool aboveCritical = int64_t{oldSize} + newSize >= m_nCriticalSize;
    if (aboveCritical && newSize > kMaxUnstreamedSize) {
        const bool useOld = oldFile && oldSize >= kMinStreamedOldSize;
        DiffStreaming({useOld ? &*oldFile : nullptr, oldPath, oldCrc, useOld ? oldSize : 0},
                      newVersion, statedOldSize);
    } else {
        // Above the critical size a small new version is stored without the
        // old one; the block still states the old version's length.
        const bool useOld = oldFile && !aboveCritical && newSize >= kMinDiffSize;
        DiffInMemory({useOld ? &*oldFile : nullptr, oldPath, oldCrc, useOld ? oldSize : 0},
                     newVersion, statedOldSize);
    }
    ReportDone(newPath, newSize, start);
}

void CMkDiff::DiffLink(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                       uint32_t newCrc) {
    const uint64_t start = m_pOutput->GetFile().GetPosition();
    const std::vector<uint8_t> newData = ReadLink(newPath, newCrc);
    std::vector<uint8_t> oldData;
    if (!oldPath.empty())
        oldData = ReadLink(oldPath, oldCrc);
    // The rules of a file: a version shorter than the shortest block takes
    // no part.
    const bool hasOld = oldData.size() >= static_cast<size_t>(kMinDiffSize);
    Announce(hasOld ? &oldPath : nullptr, newPath);
    const std::span<const uint8_t> oldBytes(oldData);
    WriteFromMemory(hasOld ? &oldBytes : nullptr, newData,
                    hasOld ? static_cast<uint32_t>(oldData.size()) : 0, newPath);
    ReportDone(newPath, static_cast<int32_t>(newData.size()), start);
}

void CMkDiff::Announce(const std::string* oldPath, const std::string& newPath) const {
    CDiffProgress announce;
    announce.nKind = oldPath ? CDiffProgress::kindChanged : CDiffProgress::kindAdded;
    announce.pszPath = oldPath ? oldPath->c_str() : newPath.c_str();
    Report(announce);
}

void CMkDiff::ReportDone(const std::string& newPath, int32_t newSize, uint64_t start) const {
    CDiffProgress done;
    done.nKind = CDiffProgress::kindFileDone;
    done.pszPath = newPath.c_str();
    done.nFileSize = newSize;
    done.nDiffSize = static_cast<int32_t>(m_pOutput->GetFile().GetPosition() - start);
    Report(done);
}

void CMkDiff::DiffStreaming(const CVersion& oldVersion, const CVersion& newVersion,
                            uint32_t statedOldSize) {
    std::optional<CBigEndianStream> oldStream;
    if (oldVersion.pFile)
        oldStream.emplace(*oldVersion.pFile);
    CBigEndianStream newStream(*newVersion.pFile);
    const CStreamedBlocks found = FindBlocksStreaming(
        oldStream ? &*oldStream : nullptr, oldVersion.nSize, newStream, newVersion.nSize);
    if (oldStream)
        CheckUnchanged(found.dwOldCrc, oldVersion.dwScannedCrc, oldVersion.path);
    CheckUnchanged(found.dwNewCrc, newVersion.dwScannedCrc, newVersion.path);
    WriteDataBlock({found.blocks, newVersion.nSize, statedOldSize, &newStream, nullptr},
                   newVersion.path);
}

void CMkDiff::DiffInMemory(const CVersion& oldVersion, const CVersion& newVersion,
                           uint32_t statedOldSize) {
    std::span<const uint8_t> oldData;
    std::span<const uint8_t> newData;
    // Each version read (and checked) on a thread of its own where that pays;
    // a failure of the old one is reported first, as when read one by one.
    std::exception_ptr failures[2];
    std::atomic<bool> stop{false};
    const auto read = [&](size_t k) {
        try {
            if (k == 0)
                oldData = ReadWhole(*oldVersion.pFile, oldVersion.nSize, oldVersion.dwScannedCrc,
                                    oldVersion.path, m_oldData, stop);
            else
                newData = ReadWhole(*newVersion.pFile, newVersion.nSize, newVersion.dwScannedCrc,
                                    newVersion.path, m_newData, stop);
        } catch (...) {
            failures[k] = std::current_exception();
        }
    };
    if (oldVersion.pFile && int64_t{oldVersion.nSize} + newVersion.nSize >= kReadInParallel) {
        // A large pair takes a while to read: the calling thread hears a
        // request to stop meanwhile.
        const auto askToGoOn = [this, &newVersion] { ReportNotBegun(newVersion.nSize); };
        askToGoOn();
        RunWatched(2, 2, read, askToGoOn, kWatchPeriod, stop);
    } else {
        if (oldVersion.pFile)
            read(0);
        if (!failures[0])
            read(1);
    }
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    WriteFromMemory(oldVersion.pFile ? &oldData : nullptr, newData, statedOldSize, newVersion.path);
}

void CMkDiff::WriteFromMemory(const std::span<const uint8_t>* oldData,
                              std::span<const uint8_t> newData, uint32_t statedOldSize,
                              const std::string& newPath) {
    const auto newSize = static_cast<int32_t>(newData.size());
    if (newSize < kMinDiffSize)
        return WriteShortBlock(newData, newPath);
    const std::vector<CEqBlock> blocks = FindBlocksInMemory(
        oldData ? oldData->data() : nullptr, oldData ? static_cast<int32_t>(oldData->size()) : 0,
        newData.data(), newSize);
    WriteDataBlock({blocks, newSize, statedOldSize, nullptr, newData.data()}, newPath);
}
