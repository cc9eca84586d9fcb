// The journal as written by one run and read back by the next: entries come
// back as written, a batch cut short at the end is not there, and anything
// else that is not a journal of this format is refused as a whole.

#include "patch/PatchJournal.h"

#include "patch/MkPatch.h"
#include "tests/support/TempFolder.h"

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

} // namespace
