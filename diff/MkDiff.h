#pragma once
// The diff engine: writes the item records of a diff body from the result
// trees of the folder comparison, and for every added or changed file the
// data block of commands that rebuilds it (literal bytes, copies from the
// old version, copies from the part of the new version already rebuilt).
//
// Full paths on disk use the native separator; relative paths inside the
// diff always use "\". Where the data does not fit the format the engine
// throws CDiffLimitException before writing anything that would not rebuild
// the new version.

#include "common/BigEndianStream.h"
#include "common/FolderTree.h"
#include "common/ReusedBuffer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CBufferedFile;
class CItemPath;
class CSampleIndex;

// What the engine tells its callback. It lives for the time of the call only.
struct CDiffProgress {
    enum Kind { kindAdded = 1, kindChanged = 2, kindProgress = 3, kindFileDone = 4 };

    int32_t nKind = 0;
    // kindAdded and kindFileDone: the new version's full path; kindChanged:
    // the old version's full path.
    const char* pszPath = nullptr;
    // kindProgress: how far the search for equal blocks has come. Reported
    // at most about 4096 times per file (at every position of small files),
    // which is as often as any progress bar can show it. 64-bit because an
    // old and a new version together may exceed 2 GiB.
    int64_t nDone = 0;
    int64_t nTotal = 0;
    // kindFileDone: the new version's length and the bytes written for its
    // data block, length field included.
    int32_t nFileSize = 0;
    int32_t nDiffSize = 0;
};

// Returns false to stop the run; the engine then throws CUserException.
using DiffCallback = bool (*)(const CDiffProgress* progress, void* user);

class CMkDiff {
public:
    // One equal block: `nLength` bytes at `nNewOffset` of the new version are
    // those at `nSourceOffset` of the old version (source 0) or of the new
    // version itself (source 1, then nSourceOffset < nNewOffset).
    struct CEqBlock {
        int32_t nNewOffset;
        int32_t nSourceOffset;
        int32_t nLength;
        uint8_t nSource;
    };
    enum { sourceOld = 0, sourceNew = 1 };

    // An anchor of the large-file matcher and a node of its trie.
    struct CZVItem;
    class CZVICollection;

    // The engine writes to `output` (not owned); `criticalSize` is the
    // combined length of old and new version from which files are no longer
    // loaded into memory. The callback may be null.
    CMkDiff(CBigEndianStream& output, int32_t criticalSize, DiffCallback callback, void* user);
    CMkDiff(const CMkDiff&) = delete;
    CMkDiff& operator=(const CMkDiff&) = delete;
    virtual ~CMkDiff();

    // Writes the data block that rebuilds `newPath` from `oldPath` (empty:
    // no old version) at the output's position. `oldCrc` and `newCrc` are
    // the CRC-32 values the folder scan recorded (oldCrc is ignored without
    // an old version): when the bytes the engine reads of a version give
    // another one, the file changed since the scan, and its record would not
    // match the data block, so the engine throws CDiffLimitException.
    void DiffFile(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                  uint32_t newCrc);

    // The same for symbolic links: the data block rebuilds the text of the
    // link `newPath` from that of the link `oldPath` (empty: none). Neither
    // link is followed.
    void DiffLink(const std::string& oldPath, uint32_t oldCrc, const std::string& newPath,
                  uint32_t newCrc);

    // Item records from the result trees of CompareTrees. `path` holds the
    // relative path of `folder` ("\" between components, empty for a root)
    // and is the same on return. The deleted root carries the old version
    // folder's full path as its name.
    void WriteDeleted(DFSDir& folder, std::string& path);
    void WriteAdded(DFSDir& folder, const std::string& newRoot, std::string& path);
    void WriteChanged(DFSDir& folder, const std::string& oldRoot, const std::string& newRoot,
                      std::string& path);
    // The end mark of the item list.
    void WriteEnd();
    // How many item records of `kind` (1 to 7) were written so far.
    uint32_t RecordCount(uint8_t kind) const { return kind < 8 ? m_recordCounts[kind] : 0; }

    // The two matchers return the equal blocks of the new version in
    // ascending order. The in-memory search keeps blocks of 6 bytes or more;
    // the streaming one reads both files through their streams, holds
    // neither in memory and keeps blocks of 8 bytes or more. `oldData`/
    // `oldStream` may be null (no old version). The streaming one is meant
    // for new versions above 32767 bytes, as DiffFile uses it, and also gives
    // the CRC-32 of each version as it read it whole (that of the old one 0
    // when there is none).
    std::vector<CEqBlock> FindBlocksInMemory(const uint8_t* oldData, int32_t oldSize,
                                             const uint8_t* newData, int32_t newSize) const;
    struct CStreamedBlocks {
        std::vector<CEqBlock> blocks;
        uint32_t dwOldCrc = 0;
        uint32_t dwNewCrc = 0;
    };
    CStreamedBlocks FindBlocksStreaming(CBigEndianStream* oldStream, int32_t oldSize,
                                        CBigEndianStream& newStream, int32_t newSize) const;

private:
    struct CAnchorScan;

    void WriteDeletedIn(DFSDir& folder, CItemPath& path);
    void WriteAddedIn(DFSDir& folder, CItemPath& path);
    void WriteChangedIn(DFSDir& folder, CItemPath& path);
    // Checks the record's limits and writes its header word.
    void BeginRecord(uint8_t kind, const CItemPath& path);
    void PutPath(const CItemPath& path);
    void PutTime(uint64_t time);
    void CheckBodyRoom(uint64_t bytes, const std::string& path) const;
    void DiffContent(bool link, const std::string& oldPath, uint32_t oldCrc,
                     const std::string& newPath, uint32_t newCrc);

    // What one data block is written from: the equal blocks and where the
    // literal bytes come from (the new version's stream, or its data in
    // memory when the stream is null).
    struct CBlockSource {
        const std::vector<CEqBlock>& blocks;
        int32_t nNewSize;
        uint32_t nStatedOldSize; // the old size the data block records
        CBigEndianStream* pNewStream;
        const uint8_t* pNewData;
    };
    // One version of a file as DiffFile works on it; no file for an old
    // version that is not used.
    struct CVersion {
        CBufferedFile* pFile;
        const std::string& path;
        uint32_t dwScannedCrc;
        int32_t nSize;
    };
    void DiffInMemory(const CVersion& oldVersion, const CVersion& newVersion,
                      uint32_t statedOldSize);
    void DiffStreaming(const CVersion& oldVersion, const CVersion& newVersion,
                       uint32_t statedOldSize);
    void WriteDataBlock(const CBlockSource& source, const std::string& newPath);
    void WriteShortBlock(std::span<const uint8_t> newData, const std::string& newPath);
    void WriteLiteralRun(const CBlockSource& source, int32_t start, int32_t count, bool wordForm);
    void WriteCopies(const CEqBlock& block, bool wordForm, bool wideOffsets);

    // Both versions in memory; no old data when the old version takes no part.
    void WriteFromMemory(const std::span<const uint8_t>* oldData, std::span<const uint8_t> newData,
                         uint32_t statedOldSize, const std::string& newPath);
    void Announce(const std::string* oldPath, const std::string& newPath) const;
    void ReportDone(const std::string& newPath, int32_t newSize, uint64_t start) const;

    void Report(const CDiffProgress& progress) const;
    void ReportProgress(int64_t done, int64_t total) const;
    // Reports that the search in a new version of `newSize` bytes has not
    // begun yet, so that a request to stop is heard while a large pair is
    // read and indexed.
    void ReportNotBegun(int32_t newSize) const;

    CBigEndianStream* m_pOutput;
    int32_t m_nCriticalSize;
    DiffCallback m_pCallback;
    void* m_pUserData;
    uint32_t m_recordCounts[8] = {};
    // The memory of the last file's versions and index, reused for the next
    // file: allocating it anew faults every page in again.
    CReusedBuffer m_oldData;
    CReusedBuffer m_newData;
    mutable std::unique_ptr<CSampleIndex> m_pIndex;
};
