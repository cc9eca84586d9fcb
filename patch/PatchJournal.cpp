/*
 * Logs the changes of a patch run to a file in the target folder and reads that log back after a
 * run that died. On the writing side, entries are encoded into m_pending, framed by WriteBatch
 * with a length and a CRC-32, and forced to disk by Flush; Create or Continue must have opened the
 * file before anything reaches it. On the reading side, ParseJournal checks header and frames and
 * hands each intact batch to CJournalScan, which builds a JournalContents. Later entries name a
 * record by its number, so both sides must count records alike, and each writer's field order must
 * match its reader's.
 */
#include "patch/PatchJournal.h"

#include "common/Crc32.h"
#include "common/DiskFile.h"
#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "platform/Path.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::array<uint8_t, 8> kMagic = {'Z', 'V', 'J', 'O', 'U', 'R', 'N', 'L'};
constexpr uint16_t kVersion = 1;
// Eight bytes of magic, two of version and two that must be zero: 12 bytes.
constexpr size_t kHeaderSize = kMagic.size() + 4;

// The first byte of each entry on disk. Entries carry no length of their own, so the reader cannot
// step over a type it does not know and treats it as damage.
enum EntryType : uint8_t {
    entryRecord = 1,
    entrySetAside = 2,
    entryMoved = 3,
    entryTouched = 4,
    entryUndone = 5,
    entryCommitted = 6,
};

// Single bits that share one byte: a record at the head with known permissions and entry ID has 1
// + 8 + 16 = 25.
enum RecordFlag : uint8_t {
    flagAtHead = 1,
    flagSetAside = 2,
    flagCreatedFolders = 4,
    flagPermissions = 8,
    flagEntryId = 16,
};

uint32_t Crc32Of(std::span<const uint8_t> bytes) {
    CCrc32 crc;
    crc.Update(bytes.data(), bytes.size());
    return crc.Result();
}

// ---- writing

void PutBE(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    // The highest byte goes first: for two bytes the shifts are 8 and 0, so 0x1234 is stored as 12
    // 34. Bits above the given width are dropped.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

// The length goes before the text and nothing ends it, so an empty text takes just two zero bytes.
void PutText(std::vector<uint8_t>& out, const std::string& text) {
    PutBE(out, text.size(), 2);
    out.insert(out.end(), text.begin(), text.end());
}

// The numbers themselves are written as 0 when unknown; these flags are what tells an unknown
// value from a real 0.
uint8_t KeptFlags(std::optional<uint32_t> permissions, std::optional<uint64_t> entryId) {
    return static_cast<uint8_t>((permissions ? flagPermissions : 0) | (entryId ? flagEntryId : 0));
}

// ---- reading

[[noreturn]] void Damaged() {
    throw CMkPatchException(patchJournalDamaged);
}

// With '/' as the separator, "a/b" passes, while "/a", "a//b" and "a/" fail on an empty component
// and "a/../b" on the dots. An empty path fails too, so Path decides about that case before
// calling.
bool IsSafeRelative(const std::string& path) {
    size_t start = 0;
    for (;;) {
        size_t end = path.find(platform::kPathSeparator, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string_view component(path.data() + start, end - start);
        if (component.empty() || component == "." || component == ".." ||
            component.find('\0') != std::string_view::npos)
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

// A cursor over bytes it does not own, which must outlive it. Reads go through Need first, so an
// entry cut short throws instead of running past the end.
class CEntryReader {
public:
    explicit CEntryReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool AtEnd() const { return m_pos == m_bytes.size(); }

    uint64_t BE(int bytes) {
        Need(bytes);
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | m_bytes[m_pos++];
        return value;
    }

    // A path inside the target; the root ("") only where allowEmpty.
    std::string Path(bool allowEmpty) {
        const size_t length = BE(2);
        if (length > kJournalMaxText)
            Damaged();
        Need(length);
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_pos), length);
        m_pos += length;
        if (text.empty() ? !allowEmpty : !IsSafeRelative(text))
            Damaged();
        // The journal itself is no entry of the transaction.
        if (text == kJournalName)
            Damaged();
        return text;
    }

private:
    // Compares with what is left rather than adding to m_pos, so a huge count cannot wrap around;
    // m_pos never passes the size, so the subtraction cannot either.
    void Need(size_t count) const {
        if (count > m_bytes.size() - m_pos)
            Damaged();
    }

    std::span<const uint8_t> m_bytes;
    size_t m_pos = 0;
};

bool IsRecordKind(uint64_t kind) {
    return kind >= DiffFormat::kFirstItemKind && kind <= DiffFormat::kLastItemKind;
}

bool IsStateKind(int kind) {
    return kind == DiffFormat::kChangedFileState || kind == DiffFormat::kChangedFolderState;
}

// Both numbers are in the entry whether known or not, so both are read before the flags are looked
// at. The resets matter for a set-aside entry, which replaces what its record said before.
void ReadKeptIdentity(CEntryReader& in, uint8_t flags, JournalRecord& record) {
    const uint32_t permissions = static_cast<uint32_t>(in.BE(4));
    const uint64_t entryId = in.BE(8);
    record.permissions.reset();
    record.entryId.reset();
    // Keeps the permission and set-ID bits and drops anything above them: 0100644 becomes 0644.
    if (flags & flagPermissions)
        record.permissions = permissions & 07777;
    if (flags & flagEntryId)
        record.entryId = entryId;
}

// Applies the entries of a journal to what it says, one batch at a time.
class CJournalScan {
public:
    CJournalScan(JournalContents& contents, const JournalStateVisitor& onState)
        : m_contents(contents), m_onState(onState) {}

    // A batch holds whole entries; one that would continue in the next batch is damage.
    void Batch(std::span<const uint8_t> payload) {
        CEntryReader in(payload);
        while (!in.AtEnd())
            Entry(in);
    }

private:
    void Entry(CEntryReader& in) {
        // The commit mark must be the journal's last entry, so even a second mark is damage.
        if (m_contents.bCommitted)
            Damaged();
        switch (in.BE(1)) {
        case entryRecord:
            return Record(in);
        case entrySetAside: {
            JournalRecord& record = KeptRecord(in.BE(4));
            const uint8_t flags = static_cast<uint8_t>(in.BE(1));
            ReadKeptIdentity(in, flags, record);
            record.strPath2 = in.Path(false);
            record.bSetAside = true;
            return;
        }
        // Only the path changes: the set-aside flag and the kept identity stay as earlier entries
        // left them.
        case entryMoved: {
            JournalRecord& record = KeptRecord(in.BE(4));
            record.strPath2 = in.Path(false);
            return;
        }
        case entryTouched:
            return Touched(in);
        case entryUndone:
            // A record that was not kept needed nothing undone.
            if (const size_t kept = Find(in.BE(4)); kept != kNotKept)
                m_contents.undone[kept] = true;
            return;
        case entryCommitted:
            m_contents.bCommitted = true;
            return;
        default:
            Damaged();
        }
    }

    void Record(CEntryReader& in) {
        JournalRecord record;
        const uint64_t kind = in.BE(1);
        if (!IsRecordKind(kind))
            Damaged();
        record.nKind = static_cast<int>(kind);
        const uint8_t flags = static_cast<uint8_t>(in.BE(1));
        record.bAtHead = flags & flagAtHead;
        record.bSetAside = flags & flagSetAside;
        record.bCreatedFolders = flags & flagCreatedFolders;
        record.nAttributes = static_cast<int>(in.BE(1));
        record.ftWrite = in.BE(8);
        ReadKeptIdentity(in, flags, record);
        record.strPath = in.Path(false);
        const bool hasKept = record.bSetAside;
        // The second path is always present. Without the set-aside flag it is read only to step
        // past it, and dropped; with the flag, an empty one is damage.
        record.strPath2 = hasKept ? in.Path(false) : (in.Path(true), std::string());
        record.strFirstCreated = in.Path(true);
        // The number is taken before state records are sorted out, so these use one up as well.
        // After a deletion, a state change and another deletion, the kept numbers are 0 and 2.
        const size_t number = m_contents.nRecords++;
        if (IsStateKind(record.nKind)) {
            if (m_onState)
                m_onState(record);
            return;
        }
        // The three vectors run in parallel: one index means the same record in each. The numbers
        // only ever grow, which the binary search in Find relies on.
        m_contents.records.push_back(std::move(record));
        m_contents.numbers.push_back(number);
        m_contents.undone.push_back(false);
    }

    // The time fields are there even when the time is unknown, and the nanoseconds are checked
    // either way.
    void Touched(CEntryReader& in) {
        JournalTouch touch;
        const bool known = in.BE(1) != 0;
        const auto seconds = static_cast<int64_t>(in.BE(8));
        const auto nanoseconds = static_cast<int64_t>(in.BE(4));
        if (nanoseconds > 999999999)
            Damaged();
        if (known)
            touch.time = platform::ExactTime{seconds, nanoseconds};
        touch.strFolder = in.Path(true);
        m_contents.touched.push_back(std::move(touch));
    }

    static constexpr size_t kNotKept = ~size_t(0);

    // Where the record with this number is kept; a number the journal has not
    // given yet is damage.
    size_t Find(uint64_t number) const {
        // With three records given and 0 and 2 kept, number 2 is found at index 1, number 1 gives
        // kNotKept, and number 3 is damage.
        if (number >= m_contents.nRecords)
            Damaged();
        const auto& numbers = m_contents.numbers;
        const auto found = std::lower_bound(numbers.begin(), numbers.end(), number);
        if (found == numbers.end() || *found != number)
            return kNotKept;
        return static_cast<size_t>(found - numbers.begin());
    }

    // Only a deletion is set aside or moved: naming any other record is damage.
    JournalRecord& KeptRecord(uint64_t number) {
        const size_t kept = Find(number);
        if (kept == kNotKept)
            Damaged();
        // The reference holds only until the next record is added, which may move the vector's
        // contents.
        return m_contents.records[kept];
    }

    JournalContents& m_contents;
    const JournalStateVisitor& m_onState;
};

// A source may deliver less than asked for, so it is asked again until it gives 0, its sign for
// the end. A result below count therefore means that the journal ended there.
size_t ReadFully(const JournalSource& read, uint8_t* buffer, size_t count) {
    size_t done = 0;
    while (done < count) {
        const size_t got = read(buffer + done, count - done);
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

JournalContents ParseJournal(const JournalSource& read, const JournalStateVisitor& onState) {
    JournalContents contents;
    std::array<uint8_t, kHeaderSize> header{};
    const size_t got = ReadFully(read, header.data(), header.size());
    // A header cut short: the run died before its first change.
    if (got < kHeaderSize) {
        // What is there must still begin like a journal: of 5 bytes all 5 are compared, of 10 only
        // the 8 of the magic. An empty file passes and yields no records.
        const size_t compared = std::min(got, kMagic.size());
        if (!std::equal(header.begin(), header.begin() + static_cast<ptrdiff_t>(compared),
                        kMagic.begin()))
            Damaged();
        return contents;
    }
    if (!std::equal(kMagic.begin(), kMagic.end(), header.begin()))
        Damaged();
    CEntryReader version(std::span<const uint8_t>(header).subspan(kMagic.size()));
    if (version.BE(2) != kVersion || version.BE(2) != 0)
        Damaged();
    CJournalScan scan(contents, onState);
    uint64_t pos = kHeaderSize;
    std::vector<uint8_t> batch;
    for (;;) {
        uint8_t frame[4];
        // Both the regular end and a length field cut short stop here; neither is damage, and the
        // stray bytes are not counted in pos.
        if (ReadFully(read, frame, sizeof frame) < sizeof frame)
            break;
        const uint64_t length = CEntryReader(frame).BE(4);
        // Checked before the buffer is resized, so a damaged length cannot demand a huge amount of
        // memory.
        if (length == 0 || length > kJournalMaxBatch)
            Damaged();
        batch.resize(length + 4);
        if (ReadFully(read, batch.data(), batch.size()) < batch.size())
            break;
        const std::span<const uint8_t> payload(batch.data(), length);
        // The checksum is compared before any entry is applied, so a torn batch leaves no trace in
        // the contents.
        if (CEntryReader(std::span<const uint8_t>(batch).subspan(length)).BE(4) !=
            Crc32Of(payload)) {
            // Torn when it is the last batch; anything after it is damage.
            uint8_t more = 0;
            if (ReadFully(read, &more, 1) == 0)
                break;
            Damaged();
        }
        scan.Batch(payload);
        // Length field, payload and checksum: a first batch with 30 bytes of payload moves pos
        // from 12 to 50.
        pos += 4 + length + 4;
    }
    contents.nIntactLength = pos;
    return contents;
}

JournalContents ParseJournal(std::span<const uint8_t> bytes) {
    // The span is captured by reference and shortened by each call, so the next call goes on where
    // this one ended and finally returns 0.
    return ParseJournal([&bytes](uint8_t* buffer, size_t count) {
        const size_t n = std::min(count, bytes.size());
        std::copy_n(bytes.begin(), n, buffer);
        bytes = bytes.subspan(n);
        return n;
    });
}

// ---- CPatchJournal

void CPatchJournal::Create() {
    // Creating the file only if none exists keeps two runs apart: a journal already there means
    // the target is busy.
    if (const platform::OsError error =
            m_folder.OpenFile(kJournalName, platform::OpenMode::createNewReadWrite, m_file, true)) {
        throw CMkPatchException(platform::ClassifyError(error) == platform::ErrorKind::alreadyExists
                                    ? patchTargetBusy
                                    : patchNoTempFile,
                                m_folder.GetRoot(), error);
    }
    std::vector<uint8_t> header(kMagic.begin(), kMagic.end());
    PutBE(header, kVersion, 2);
    PutBE(header, 0, 2);
    // ReadLeftJournal tries for the same lock, so another process cannot mistake this live journal
    // for one left behind.
    platform::OsError error = m_file.TryLockExclusive();
    if (error == 0)
        error = m_file.Write(header.data(), header.size());
    // What was noted before (the root's time) goes with the header.
    if (error == 0 && !m_pending.empty()) {
        // The exception is turned back into an error code so that the cleanup below runs for it
        // too.
        try {
            WriteBatch();
        } catch (const CFileException& e) {
            error = static_cast<platform::OsError>(e.m_lOsError);
        }
    }
    if (error == 0)
        error = m_file.SyncData();
    // A journal left behind here would make the next Create report the target as busy.
    if (error != 0) {
        m_file.Close();
        m_folder.DeleteFile(kJournalName);
        throw MakeFileException(error, m_folder.FullPath(kJournalName));
    }
}

// Encodes the record into memory and returns the number that later entries use for it. It is
// certain to be on disk only after Flush.
size_t CPatchJournal::AddRecord(const JournalRecord& record) {
    m_pending.push_back(entryRecord);
    m_pending.push_back(static_cast<uint8_t>(record.nKind));
    m_pending.push_back(static_cast<uint8_t>((record.bAtHead ? flagAtHead : 0) |
                                             (record.bSetAside ? flagSetAside : 0) |
                                             (record.bCreatedFolders ? flagCreatedFolders : 0) |
                                             KeptFlags(record.permissions, record.entryId)));
    m_pending.push_back(static_cast<uint8_t>(record.nAttributes));
    PutBE(m_pending, record.ftWrite, 8);
    PutBE(m_pending, record.permissions.value_or(0), 4);
    PutBE(m_pending, record.entryId.value_or(0), 8);
    PutText(m_pending, record.strPath);
    PutText(m_pending, record.strPath2);
    PutText(m_pending, record.strFirstCreated);
    EndEntry();
    return m_nRecords++;
}

// The record must be one that the reader keeps, thus not a state change, and strKept must not be
// empty; otherwise the journal reads back as damaged.
void CPatchJournal::SetAside(size_t nRecord, const std::string& strKept,
                             std::optional<uint32_t> permissions, std::optional<uint64_t> entryId) {
    m_pending.push_back(entrySetAside);
    PutBE(m_pending, nRecord, 4);
    m_pending.push_back(KeptFlags(permissions, entryId));
    PutBE(m_pending, permissions.value_or(0), 4);
    PutBE(m_pending, entryId.value_or(0), 8);
    PutText(m_pending, strKept);
    EndEntry();
}

void CPatchJournal::Moved(size_t nRecord, const std::string& strNow) {
    m_pending.push_back(entryMoved);
    PutBE(m_pending, nRecord, 4);
    PutText(m_pending, strNow);
    EndEntry();
}

void CPatchJournal::Touched(const JournalTouch& touch) {
    m_pending.push_back(entryTouched);
    m_pending.push_back(touch.time ? 1 : 0);
    // Negative seconds keep their bit pattern: -1 is written as eight FF bytes, and the reader's
    // cast restores it.
    PutBE(m_pending, static_cast<uint64_t>(touch.time ? touch.time->seconds : 0), 8);
    PutBE(m_pending, static_cast<uint64_t>(touch.time ? touch.time->nanoseconds : 0), 4);
    PutText(m_pending, touch.strFolder);
    EndEntry();
}

void CPatchJournal::Undone(size_t nRecord) {
    m_pending.push_back(entryUndone);
    PutBE(m_pending, nRecord, 4);
    EndEntry();
}

// One sync per change at most, and none when the change needs no new entry
// (a second file rebuilt in a folder already noted): the entries of records
// that change nothing before the commit wait in memory and go with the next.
void CPatchJournal::Flush() {
    // Entries noted before the file exists stay pending, and Create writes them right after the
    // header.
    if (!m_file.IsOpen())
        return;
    if (!m_pending.empty())
        WriteBatch();
    // Also covers batches that EndEntry wrote earlier without syncing them.
    if (!m_bUnsynced)
        return;
    if (const platform::OsError error = m_file.SyncData())
        throw MakeFileException(error, m_folder.FullPath(kJournalName));
    // Cleared only after success, so that a later Flush tries a failed sync again.
    m_bUnsynced = false;
}

// Frames the pending entries and writes them in one call. An undone entry alone is 5 bytes, which
// makes a frame of 4 + 5 + 4 = 13. The pending entries are dropped only once written, and nothing
// is synced here.
void CPatchJournal::WriteBatch() {
    m_frame.clear();
    PutBE(m_frame, m_pending.size(), 4);
    m_frame.insert(m_frame.end(), m_pending.begin(), m_pending.end());
    PutBE(m_frame, Crc32Of(m_pending), 4);
    if (const platform::OsError error = m_file.Write(m_frame.data(), m_frame.size()))
        throw MakeFileException(error, m_folder.FullPath(kJournalName));
    m_pending.clear();
    m_bUnsynced = true;
}

// A long run of entries that need not be written yet goes out in batches
// of about this size, so that memory stays small whatever the diff.
void CPatchJournal::EndEntry() {
    // Runs only between entries, so a batch never cuts one in two.
    if (m_pending.size() >= kBatchTarget && m_file.IsOpen())
        WriteBatch();
}

// Writes without syncing, and a failed write drops the entries instead of reaching the caller.
void CPatchJournal::FlushQuietly() {
    try {
        if (m_file.IsOpen() && !m_pending.empty())
            WriteBatch();
    } catch (const CFileException&) {
        m_pending.clear();
    }
}

// With bEntriesSynced the caller vouches that the run's changes are on disk already, and the sync
// of the file system is left out.
void CPatchJournal::MarkCommitted(bool bEntriesSynced) {
    Flush();
    if (!m_file.IsOpen())
        return;
    // Everything the run wrote, the kept copies' new names and the folders'
    // entries included, is on disk before the mark says that it is.
    platform::OsError error = bEntriesSynced ? 0 : m_file.SyncFileSystem();
    if (error == 0) {
        // Flush has emptied the pending entries, so the mark gets a batch to itself: if that is
        // torn, only the mark is lost and the journal reads as uncommitted.
        m_pending.push_back(entryCommitted);
        WriteBatch();
        error = m_file.SyncData();
    }
    if (error != 0)
        throw MakeFileException(error, m_folder.FullPath(kJournalName));
}

// Takes over the file that ReadLeftJournal opened, with the contents read from it. Numbering goes
// on after the old records, and the torn tail is cut off, since a batch written behind it would
// read as damage.
void CPatchJournal::Continue(platform::NativeFile file, const JournalContents& contents) {
    m_file = std::move(file);
    m_nRecords = contents.nRecords;
    uint64_t position = 0;
    // Entries that cannot be added only cost a later recovery some repeated
    // steps, each of which finds its work done.
    if (m_file.Truncate(contents.nIntactLength) != 0 ||
        m_file.Seek(static_cast<int64_t>(contents.nIntactLength), 0, position) != 0)
        m_file.Close();
}

void CPatchJournal::Remove() {
    m_pending.clear();
    if (!m_file.IsOpen())
        return;
    // The name goes while the lock is still held, so no other process can take the journal over in
    // between.
    m_folder.DeleteFile(kJournalName);
    m_file.Close();
}

namespace {

// Both references must outlive the returned source. A failed read throws rather than returning 0,
// which would pass for the end of the journal.
JournalSource SourceOf(platform::NativeFile& file, const std::string& path) {
    return [&file, &path](uint8_t* buffer, size_t count) {
        size_t done = 0;
        if (const platform::OsError error = file.Read(buffer, count, done))
            throw MakeFileException(error, path);
        return done;
    };
}

} // namespace

// On success the journal stays open and locked in `held`, ready for Continue. State records are
// only counted in this pass; ReplayStateRecords delivers them in another.
std::optional<JournalContents> ReadLeftJournal(const platform::SafeFolder& folder,
                                               platform::NativeFile& held) {
    platform::FileInfo info;
    if (folder.Query(kJournalName, info) != 0)
        return std::nullopt;
    const std::string path = folder.FullPath(kJournalName);
    // Anything but a plain file under the journal's name is refused before it is opened.
    if (info.kind != platform::EntryKind::file || info.isLink)
        throw CMkPatchException(patchJournalDamaged, path);
    if (const platform::OsError error =
            folder.OpenFile(kJournalName, platform::OpenMode::readWriteExisting, held))
        throw MakeFileException(error, path);
    // A sharing error means that another process holds the lock, so its run is still alive.
    if (const platform::OsError error = held.TryLockExclusive())
        throw CMkPatchException(platform::ClassifyError(error) == platform::ErrorKind::sharing
                                    ? patchTargetBusy
                                    : patchJournalDamaged,
                                path);
    try {
        return ParseJournal(SourceOf(held, path));
    } catch (const CMkPatchException&) {
        // Thrown anew to add the path, which Damaged does not know.
        throw CMkPatchException(patchJournalDamaged, path);
    }
}

// Parses the whole journal again, through a handle of its own, and passes the state records on in
// the order they were written. The contents built along the way are discarded.
void ReplayStateRecords(const platform::SafeFolder& folder, const JournalStateVisitor& onState) {
    const std::string path = folder.FullPath(kJournalName);
    platform::NativeFile file;
    if (const platform::OsError error =
            folder.OpenFile(kJournalName, platform::OpenMode::read, file))
        throw MakeFileException(error, path);
    ParseJournal(SourceOf(file, path), onState);
}
