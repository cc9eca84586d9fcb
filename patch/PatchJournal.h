#pragma once
// The intent journal of a patch run: a file at the target's root that tells
// a later run how to finish or undo this one after the process died (a kill,
// a crash, a power cut). Every change to the target is preceded by the
// journal entry that lets it be undone; the commit point is a mark in the
// journal, set only once the new version is on disk.
//
// Format, version 1 (all integers big-endian):
//   header   "ZVJOURNL", u16 version, u16 zero
//   batch    u32 payload length (1 to kMaxBatch), payload, u32 CRC-32 of the payload
//   payload  one or more entries, each a type byte and its fields:
//     1 record     u8 item kind (as a diff numbers them), u8 flags (1 at head, 2 set aside,
//                  4 created folders, 8 permissions known, 16 entry id known),
//                  u8 attribute byte, u64 last-write time, u32 permissions,
//                  u64 entry id, text path, text kept copy, text first created folder
//     2 set aside  u32 record, u8 flags (8, 16 as above), u32 permissions,
//                  u64 entry id, text kept copy
//     3 moved      u32 record, text where its entry is now
//     4 touched    u8 time known, i64 seconds, u32 nanoseconds, text folder
//     5 undone     u32 record
//     6 committed  nothing; nothing may follow it
//   text     u16 length, bytes: a path relative to the target, "/" between
//            components (none empty, "." or ".."), at most kMaxText bytes
// Records are numbered from 0 in the order they appear. A batch cut short at
// the end of the file (a write that a kill or a power cut interrupted) was
// never acted on and is ignored; any other damage refuses the whole journal.

#include "platform/SafeFolder.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One undo record of the transaction, as the run keeps it in memory and the
// journal on disk.
struct JournalRecord {
    int nKind = 0;          // the item kind, as a diff numbers them
    bool bAtHead = false;   // an addition: first in the commit's order
    bool bSetAside = false; // the record's own entry was renamed to strPath2
    // Additions: strFirstCreated is the topmost folder that the item created.
    bool bCreatedFolders = false;
    int nAttributes = 0; // the item's attribute byte and time
    uint64_t ftWrite = 0;
    std::string strPath;
    // The kept copy of a replaced entry (bSetAside); for a deletion whose
    // entry had to make room for a new one, or lies in a folder that did,
    // where it is now.
    std::string strPath2;
    std::string strFirstCreated;
    // The set-aside entry's permission bits and identity before the run
    // touched it, to tell a kept copy from a name only reserved for it.
    std::optional<uint32_t> permissions;
    std::optional<uint64_t> entryId;
};

struct JournalTouch {
    std::string strFolder;
    std::optional<platform::ExactTime> time; // none: the folder did not exist
};

// What a journal says, its updates applied to the records they name. The
// records of attribute and time changes (kinds 6 and 7) are not kept: they
// change nothing before the commit, need nothing to be undone, and are read
// back from the journal when the commit comes (ReplayStateRecords), so that
// their number costs no memory.
struct JournalContents {
    std::vector<JournalRecord> records;
    std::vector<size_t> numbers; // each kept record's number in the journal, ascending
    std::vector<bool> undone;    // by kept record
    std::vector<JournalTouch> touched;
    size_t nRecords = 0; // records in the journal, those not kept included
    bool bCommitted = false;
    uint64_t nIntactLength = 0; // the bytes before a torn last batch
};

inline constexpr const char* kJournalName = "~KPjournal";
inline constexpr uint32_t kJournalMaxBatch = 1u << 20;
inline constexpr size_t kJournalMaxText = 4096;

// Reads up to `count` bytes into `buffer`, fewer only at the end.
using JournalSource = std::function<size_t(uint8_t* buffer, size_t count)>;
// Receives each record of an attribute and time change, in journal order.
using JournalStateVisitor = std::function<void(const JournalRecord& record)>;

// Reads a journal one batch at a time, whatever its length; throws
// CMkPatchException(patchJournalDamaged) for anything but a journal of this
// format (a torn last batch excepted).
JournalContents ParseJournal(const JournalSource& read, const JournalStateVisitor& onState = {});
JournalContents ParseJournal(std::span<const uint8_t> bytes);

// The writing side. Entries are collected in memory and written as one batch
// by Flush, which the run calls before each change to the target.
class CPatchJournal {
public:
    explicit CPatchJournal(const platform::SafeFolder& folder) : m_folder(folder) {}
    CPatchJournal(const CPatchJournal&) = delete;
    CPatchJournal& operator=(const CPatchJournal&) = delete;

    // Creates the journal at the root, holds it for this run and puts its
    // header on disk. Entries made before this are kept and written with the
    // next batch (the target may not exist when the run starts).
    void Create();
    bool IsOpen() const { return m_file.IsOpen(); }
    // Goes on with a journal a run that died left (open for reading and
    // writing): a torn last batch is cut off, new entries follow.
    void Continue(platform::NativeFile file, const JournalContents& contents);

    // The number of the new record.
    size_t AddRecord(const JournalRecord& record);
    void SetAside(size_t nRecord, const std::string& strKept, std::optional<uint32_t> permissions,
                  std::optional<uint64_t> entryId);
    void Moved(size_t nRecord, const std::string& strNow);
    void Touched(const JournalTouch& touch);
    void Undone(size_t nRecord);
    size_t RecordCount() const { return m_nRecords; }

    // Writes what was collected and puts it on disk, so that the change it
    // describes may follow; throws CFileException when it cannot. A journal
    // not created yet keeps collecting.
    void Flush();
    // The commit point: everything the run wrote is put on disk (unless the
    // caller has put each of its entries there), then the mark that the new
    // version is complete.
    void MarkCommitted(bool bEntriesSynced = false);
    // Written at once but not waited for, failures ignored: used while
    // undoing, when nothing can stop and a step done twice finds its work
    // done.
    void FlushQuietly();
    // Removes the journal: the run has ended one way or the other.
    void Remove();

private:
    static constexpr size_t kBatchTarget = 64 * 1024;

    void EndEntry();
    void WriteBatch();

    const platform::SafeFolder& m_folder;
    platform::NativeFile m_file;
    std::vector<uint8_t> m_pending;
    std::vector<uint8_t> m_frame; // a batch as written, kept for its capacity
    size_t m_nRecords = 0;
    bool m_bUnsynced = false; // batches written since the last sync
};

// Hands the records of attribute and time changes of the journal in the
// target to onState, in order; throws like ParseJournal, or CFileException
// when the journal cannot be read.
void ReplayStateRecords(const platform::SafeFolder& folder, const JournalStateVisitor& onState);

// A journal left in the target by a run that did not end, or none. A journal
// that another live run holds fails with patchTargetBusy, one that cannot be
// read with patchJournalDamaged.
std::optional<JournalContents> ReadLeftJournal(const platform::SafeFolder& folder,
                                               platform::NativeFile& held);
