// The journal as written by one run and read back by the next: entries come
// back as written, a batch cut short at the end is not there, and anything
// else that is not a journal of this format is refused as a whole.

#include "patch/PatchJournal.h"

#include "patch/MkPatch.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

class PatchJournalTest : public ::testing::Test {
protected:
    PatchJournalTest() : m_folder(m_scratch.Path().string()) {}

    // A journal with one entry of each type but the commit mark.
    Bytes Written() {
        CPatchJournal journal(m_folder);
        journal.Touched({"", platform::ExactTime{1'700'000'000, 5}});
        journal.Create();
        JournalRecord changed;
        changed.nKind = 5;
        changed.bSetAside = true;
        changed.strPath = "docs/a.txt";
        changed.strPath2 = "docs/~KP0123456789abcdef.tmp";
        changed.permissions = 0640;
        changed.entryId = 77;
        EXPECT_EQ(journal.AddRecord(changed), 0u);
        JournalRecord added;
        added.nKind = 4;
        added.bAtHead = true;
        added.bCreatedFolders = true;
        added.nAttributes = 0x21;
        added.ftWrite = 0x0123456789ABCDEFull;
        added.strPath = "new/deep/f";
        added.strFirstCreated = "new";
        EXPECT_EQ(journal.AddRecord(added), 1u);
        JournalRecord deleted;
        deleted.nKind = 1;
        deleted.strPath = "old";
        journal.AddRecord(deleted);
        journal.SetAside(2, "~KPfedcba9876543210.tmp", 0755, 9);
        journal.Moved(1, "elsewhere/f");
        journal.Touched({"new", std::nullopt});
        journal.Undone(1);
        journal.Flush();
        std::ifstream in(m_scratch.Path() / kJournalName, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::TempFolder m_scratch;
    platform::SafeFolder m_folder;
};

TEST_F(PatchJournalTest, EntriesComeBackAsWrittenAndATornLastBatchIsLeftOut) {
    const Bytes bytes = Written();
    const JournalContents contents = ParseJournal(bytes);
    ASSERT_EQ(contents.records.size(), 3u);
    EXPECT_EQ(contents.records[0].strPath2, "docs/~KP0123456789abcdef.tmp");
    EXPECT_EQ(contents.records[0].permissions, 0640u);
    EXPECT_EQ(contents.records[0].entryId, 77u);
    EXPECT_TRUE(contents.records[1].bAtHead);
    EXPECT_TRUE(contents.records[1].bCreatedFolders);
    EXPECT_EQ(contents.records[1].ftWrite, 0x0123456789ABCDEFull);
    EXPECT_EQ(contents.records[1].nAttributes, 0x21);
    EXPECT_EQ(contents.records[1].strFirstCreated, "new");
    EXPECT_EQ(contents.records[1].strPath2, "elsewhere/f");
    EXPECT_TRUE(contents.records[2].bSetAside);
    EXPECT_EQ(contents.records[2].strPath2, "~KPfedcba9876543210.tmp");
    EXPECT_EQ(contents.undone, (std::vector<bool>{false, true, false}));
    ASSERT_EQ(contents.touched.size(), 2u);
    EXPECT_EQ(contents.touched[0].time->seconds, 1'700'000'000);
    EXPECT_FALSE(contents.touched[1].time);
    EXPECT_FALSE(contents.bCommitted);
    EXPECT_EQ(contents.nIntactLength, bytes.size());

    // Every cut inside the last batch leaves the batches before it.
    for (size_t cut = 1; cut < 12; ++cut) {
        const Bytes torn(bytes.begin(), bytes.end() - static_cast<ptrdiff_t>(cut));
        const JournalContents left = ParseJournal(torn);
        EXPECT_LT(left.nIntactLength, torn.size()) << cut;
        EXPECT_LE(left.records.size(), 3u) << cut;
    }
}

TEST_F(PatchJournalTest, AnythingButThisFormatIsRefused) {
    const Bytes good = Written();
    auto with = [&good](size_t at, uint8_t value) {
        Bytes bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Where the second batch starts: the first one holds the root's time.
    const size_t second = 12 + 4 + (size_t(good[14]) << 8 | good[15]) + 4;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"another magic", with(0, 'X')},
        {"another version", with(9, 2)},
        {"a damaged batch before the last", with(17, good[17] ^ 1)},
        {"a batch length of zero",
         [&] {
             Bytes bytes = good;
             bytes[second] = bytes[second + 1] = bytes[second + 2] = bytes[second + 3] = 0;
             return bytes;
         }()},
        {"a short text that is not our magic", Bytes{'N', 'O'}},
    };
    for (const Case& c : cases) {
        try {
            ParseJournal(c.bytes);
            ADD_FAILURE() << c.what << " was read";
        } catch (const CMkPatchException& e) {
            EXPECT_EQ(e.m_nCode, patchJournalDamaged) << c.what;
        }
    }
}

// Names that leave the target, unknown entries and references to records
// that do not exist are refused, each in a batch of its own with a right
// checksum, as a hostile journal would carry them.
TEST_F(PatchJournalTest, HostileEntriesAreRefused) {
    struct Case {
        const char* what;
        std::string path;
        int kind;
    };
    const Case cases[] = {
        {"a parent component", "../outside", 2},
        {"an absolute path", "/etc/passwd", 2},
        {"an empty component", "a//b", 2},
        {"a dot component", "a/./b", 2},
        {"the journal itself", kJournalName, 2},
        {"an unknown kind", "a", 9},
        {"an embedded zero", std::string("a\0b", 3), 2},
    };
    for (const Case& c : cases) {
        fs::remove(m_scratch.Path() / kJournalName);
        CPatchJournal journal(m_folder);
        journal.Create();
        JournalRecord record;
        record.nKind = c.kind;
        record.strPath = c.path;
        journal.AddRecord(record);
        journal.Flush();
        std::ifstream in(m_scratch.Path() / kJournalName, std::ios::binary);
        const Bytes bytes(std::istreambuf_iterator<char>(in), {});
        EXPECT_THROW(ParseJournal(bytes), CMkPatchException) << c.what;
    }
    fs::remove(m_scratch.Path() / kJournalName);
    CPatchJournal journal(m_folder);
    journal.Create();
    journal.Undone(3);
    journal.Flush();
    std::ifstream in(m_scratch.Path() / kJournalName, std::ios::binary);
    EXPECT_THROW(ParseJournal(Bytes(std::istreambuf_iterator<char>(in), {})), CMkPatchException)
        << "a record that does not exist";
}

// The records of attribute and time changes are handed out in order and not
// kept; the others keep their numbers across them, whatever the number of
// batches, and an entry may not set aside or move a change of state.
TEST_F(PatchJournalTest, StateRecordsAreHandedOutAndTheOthersKeepTheirNumbers) {
    constexpr size_t kStates = 20000; // several batches
    CPatchJournal journal(m_folder);
    journal.Create();
    JournalRecord state;
    state.nKind = 7;
    state.strPath = "a";
    for (size_t n = 0; n < kStates; ++n) {
        state.ftWrite = n;
        journal.AddRecord(state);
    }
    JournalRecord deleted;
    deleted.nKind = 2;
    deleted.strPath = "gone";
    EXPECT_EQ(journal.AddRecord(deleted), kStates);
    journal.SetAside(kStates, "~KP1.tmp", std::nullopt, std::nullopt);
    journal.Undone(3); // a state record: nothing to undo
    journal.Flush();
    std::ifstream in(m_scratch.Path() / kJournalName, std::ios::binary);
    Bytes bytes(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(bytes.size(), 4 * size_t(64 * 1024));

    std::vector<uint64_t> times;
    const JournalContents contents = ParseJournal(
        [&bytes, at = size_t(0)](uint8_t* buffer, size_t count) mutable {
            const size_t n = std::min({count, bytes.size() - at, size_t(1000)});
            std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(at), n, buffer);
            at += n;
            return n;
        },
        [&times](const JournalRecord& record) { times.push_back(record.ftWrite); });
    ASSERT_EQ(times.size(), kStates);
    EXPECT_EQ(times.front(), 0u);
    EXPECT_EQ(times.back(), kStates - 1);
    EXPECT_EQ(contents.nRecords, kStates + 1);
    ASSERT_EQ(contents.records.size(), 1u);
    EXPECT_EQ(contents.numbers, (std::vector<size_t>{kStates}));
    EXPECT_EQ(contents.records[0].strPath2, "~KP1.tmp");
    EXPECT_EQ(contents.undone, (std::vector<bool>{false}));

    journal.SetAside(0, "~KP2.tmp", std::nullopt, std::nullopt);
    journal.Flush();
    std::ifstream again(m_scratch.Path() / kJournalName, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(again), {});
    EXPECT_THROW(ParseJournal(bytes), CMkPatchException) << "a state record set aside";
}

// A run that died after its commit point left a journal of many batches:
// the next run finishes the commit from it, the changes of state included.
TEST_F(PatchJournalTest, ACommittedJournalOfManyBatchesIsCarriedToTheEnd) {
    fs::create_directory(m_scratch.Path() / "a");
    std::ofstream(m_scratch.Path() / "gone") << "old";
    {
        CPatchJournal journal(m_folder);
        journal.Create();
        JournalRecord deleted;
        deleted.nKind = 2;
        deleted.strPath = "gone";
        journal.AddRecord(deleted);
        JournalRecord state;
        state.nKind = 7;
        state.strPath = "a";
        state.nAttributes = 0x10;
        for (uint64_t n = 1; n <= 30000; ++n) {
            state.ftWrite = 116444736000000000ull + n * 10'000'000ull; // n s after 1970
            journal.AddRecord(state);
        }
        journal.MarkCommitted();
    } // the process dies: the journal stays
    ASSERT_GT(fs::file_size(m_scratch.Path() / kJournalName), 8 * size_t(64 * 1024));

    EXPECT_TRUE(CMkPatch(std::make_unique<platform::SafeFolder>(m_scratch.Path().string()), nullptr,
                         nullptr)
                    .RecoverInterruptedRun());
    EXPECT_FALSE(fs::exists(m_scratch.Path() / "gone"));
    EXPECT_FALSE(fs::exists(m_scratch.Path() / kJournalName));
    platform::FileInfo info;
    ASSERT_EQ(m_folder.Query("a", info), 0);
    EXPECT_EQ(info.lastWrite, 116444736000000000ull + 30000 * 10'000'000ull);
}

} // namespace
