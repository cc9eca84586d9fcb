/*
 * Runs OnCreateImage and OnVerifyImage on real files in a temporary folder and checks the outcome
 * together with the events that a recording sink took down. The fixture lays out the same small
 * tree for each test and ties both commands to it through Create and Verify. Tests of Verify
 * mostly call CreateImage first, alter the tree and then compare. Most expectations are whole
 * event lists, so a message added, dropped or moved in a command shows up in many tests at once.
 */
#include "tovinw/ImageCommands.h"

#include "TovinTestSupport.h"
#include "common/Crc32.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tovintest::CLocale;
using tovintest::CRecordingSink;
using tovintest::ReadFile;
using tovintest::TempFolder;
using tovintest::WriteFile;
using Events = std::vector<std::string>;

// The full course of a successful Create with no image in the way: "enable: 0" before the work is
// matched by "enable: 1" after it.
const Events kCreated = {
    "clear",
    "enable: 0",
    "out: Creating an image of the specified folder...",
    "out: Storing the image...",
    "out: All right.",
    "enable: 1",
};

const Events kUnchanged = {
    "clear",     "enable: 0", "out: Comparing folder with image...", "out: No changes found.",
    "enable: 1",
};

// A failure after the comparison has been announced: the message comes twice, as an output line
// and as a box, and "enable: 1" still follows. An image that cannot be opened fails earlier and
// gives a shorter list.
Events FailedVerify(const std::string& message) {
    return {"clear",           "enable: 0",       "out: Comparing folder with image...",
            "out: " + message, "box: " + message, "enable: 1"};
}

class ImageCommandsTest : public testing::Test {
protected:
    void SetUp() override {
        WriteFile(m_temp.Path() / "Check/A/x", "1");
        fs::create_directories(m_temp.Path() / "Check/B");
        WriteFile(m_temp.Path() / "Check/m.txt", "hello");
        WriteFile(m_temp.Path() / "Check/z.txt", "");
    }

    ImageOutcome Create(CRecordingSink& sink) { return OnCreateImage(m_folder, m_image, sink); }
    ImageOutcome Verify(CRecordingSink& sink) { return OnVerifyImage(m_folder, m_image, sink); }

    // Expects that no file exists at m_image yet, since Create would then ask about overwriting
    // and the events would not match. The ASSERTs leave this helper only, not the test that called
    // it.
    void CreateImage() {
        CRecordingSink sink;
        ASSERT_EQ(Create(sink), ImageOutcome::success);
        ASSERT_EQ(sink.events, kCreated);
    }

    CLocale m_locale{"C"};
    // Must stay above m_folder and m_image, which are initialised from it in order of declaration.
    TempFolder m_temp;
    std::string m_folder = m_temp / "Check";
    std::string m_image = m_temp / "default.crc";
};

TEST_F(ImageCommandsTest, CreateThenVerifyFindsNoChanges) {
    CRecordingSink create;
    EXPECT_EQ(Create(create), ImageOutcome::success);
    EXPECT_EQ(create.events, kCreated);
    // Stops here when nothing was scanned, because front() on an empty vector is undefined.
    ASSERT_FALSE(create.scanned.empty());
    EXPECT_EQ(create.scanned.front(), "1 " + m_folder);
    EXPECT_TRUE(ReadFile(m_image).starts_with("ACP:CRC"));

    CRecordingSink verify;
    EXPECT_EQ(Verify(verify), ImageOutcome::success);
    EXPECT_EQ(verify.events, kUnchanged);
    // Verify must go through the folder in the same sequence as Create did.
    EXPECT_EQ(verify.scanned, create.scanned);
}

// Wherever an image lies inside the folder it describes, it is no part of
// it: a Verify right after Create finds no changes.
TEST_F(ImageCommandsTest, AnImageInsideItsFolderIsLeftOut) {
    // The last path takes detours and ends up as A/other.crc, so comparing the path texts alone
    // would not recognise it. The image of one round stays behind and is an ordinary file of the
    // folder in the next, present at both Create and Verify.
    for (const char* inside : {"self.crc", "A/self.crc", "B/../A/./other.crc"}) {
        m_image = m_folder + "/" + inside;
        CreateImage();
        CRecordingSink verify;
        EXPECT_EQ(Verify(verify), ImageOutcome::success) << inside;
        EXPECT_EQ(verify.events, kUnchanged) << inside;
    }
}

TEST_F(ImageCommandsTest, VerifyIgnoresTimesAttributesAndCaseOnlyRenames) {
    CreateImage();
    fs::last_write_time(m_temp.Path() / "Check/m.txt",
                        fs::last_write_time(m_temp.Path() / "Check/m.txt") -
                            std::chrono::hours(48));
    fs::permissions(m_temp.Path() / "Check/A/x",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Names are matched without regard to case, so z.txt still meets Z.TXT, and folder B meets b.
    fs::rename(m_temp.Path() / "Check/z.txt", m_temp.Path() / "Check/Z.TXT");
    fs::rename(m_temp.Path() / "Check/B", m_temp.Path() / "Check/b");

    CRecordingSink verify;
    EXPECT_EQ(Verify(verify), ImageOutcome::success);
    EXPECT_EQ(verify.events, kUnchanged);
}

// The edits cover each kind of change once or more: A/x grows from 1 to 2 bytes, m.txt keeps its 5
// bytes and differs only in CRC, A/y and n.txt are new, B and z.txt are gone. That makes 6
// changes, with the Size and CRC32 lines not counted.
TEST_F(ImageCommandsTest, VerifyListsEveryChangeAndTheCount) {
    CreateImage();
    WriteFile(m_temp.Path() / "Check/A/x", "22");
    WriteFile(m_temp.Path() / "Check/A/y", "");
    fs::remove(m_temp.Path() / "Check/B");
    WriteFile(m_temp.Path() / "Check/m.txt", "HELLO");
    WriteFile(m_temp.Path() / "Check/n.txt", "");
    fs::remove(m_temp.Path() / "Check/z.txt");

    CRecordingSink verify;
    EXPECT_EQ(Verify(verify), ImageOutcome::changesFound);
    // The expected values come from the same CRC function, so this checks that the right ones are
    // stored and shown as eight hex digits, not the algorithm itself.
    const uint32_t oldCrc = Crc32Of("hello", 5);
    const uint32_t newCrc = Crc32Of("HELLO", 5);
    char crcLine[64];
    std::snprintf(crcLine, sizeof crcLine, "out: \tCRC32: Old = 0x%08x, New = 0x%08x", oldCrc,
                  newCrc);
    EXPECT_EQ(verify.events, (Events{
                                 "clear",
                                 "enable: 0",
                                 "out: Comparing folder with image...",
                                 "out: File changed: A/x",
                                 "out: \tSize: Old = 1, New = 2",
                                 "out: Added file: A/y",
                                 "out: Deleted folder: B",
                                 "out: File changed: m.txt",
                                 crcLine,
                                 "out: Added file: n.txt",
                                 "out: Deleted file: z.txt",
                                 "out: 6 change(s) found.",
                                 "enable: 1",
                             }));
}

// A pipe is never opened (a scan would block on it) and cannot be in an
// image: both commands leave it out and name it, and the image still says
// nothing changed.
TEST_F(ImageCommandsTest, APipeIsLeftOutAndNamed) {
    const std::string pipe = m_temp / "Check/A/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    const std::string notice = "out: Left out, a device, pipe or socket: " + pipe;
    CRecordingSink create;
    EXPECT_EQ(Create(create), ImageOutcome::success);
    // Only the number of notices is checked, not their place among the other events.
    EXPECT_EQ(std::count(create.events.begin(), create.events.end(), notice), 1) << notice;
    CRecordingSink verify;
    EXPECT_EQ(Verify(verify), ImageOutcome::success);
    EXPECT_EQ(std::count(verify.events.begin(), verify.events.end(), notice), 1) << notice;
}

// An image is compared by size and CRC alone, so this pins down a known limit. The first ASSERT
// makes sure that the two texts really collide; without that the rest would prove nothing.
TEST_F(ImageCommandsTest, OtherContentWithEqualSizeAndCrcGoesUnnoticed) {
    // Two eight-byte texts with the same CRC-32.
    ASSERT_EQ(Crc32Of("plumless", 8), Crc32Of("buckeroo", 8));
    WriteFile(m_temp.Path() / "Check/m.txt", "plumless");
    CreateImage();
    WriteFile(m_temp.Path() / "Check/m.txt", "buckeroo");
    CRecordingSink verify;
    EXPECT_EQ(Verify(verify), ImageOutcome::success);
    EXPECT_EQ(verify.events, kUnchanged);
}

// "a" and "A" are different files here but equal in the tree's order; each
// must still be compared with itself.
TEST_F(ImageCommandsTest, NamesEqualWithoutRegardToCaseMeetTheirNamesakes) {
    // Sizes 1, 2 and 3 make any wrong pairing visible as a change of size. The folders dir and DIR
    // hold different subfolders for the same reason.
    WriteFile(m_temp.Path() / "Check/same", "1");
    WriteFile(m_temp.Path() / "Check/SAME", "22");
    WriteFile(m_temp.Path() / "Check/Same", "333");
    fs::create_directories(m_temp.Path() / "Check/dir/x");
    fs::create_directories(m_temp.Path() / "Check/DIR/y");
    CreateImage();
    CRecordingSink unchanged;
    EXPECT_EQ(Verify(unchanged), ImageOutcome::success);
    EXPECT_EQ(unchanged.events, kUnchanged);

    // Still 2 bytes long, so a single CRC line for SAME is expected and its two namesakes stay
    // silent.
    WriteFile(m_temp.Path() / "Check/SAME", "xx");
    CRecordingSink changed;
    EXPECT_EQ(Verify(changed), ImageOutcome::changesFound);
    char crcLine[64];
    std::snprintf(crcLine, sizeof crcLine, "out: \tCRC32: Old = 0x%08x, New = 0x%08x",
                  Crc32Of("22", 2), Crc32Of("xx", 2));
    EXPECT_EQ(changed.events,
              (Events{"clear", "enable: 0", "out: Comparing folder with image...",
                      "out: File changed: SAME", crcLine, "out: 1 change(s) found.", "enable: 1"}));
}

TEST_F(ImageCommandsTest, AnImageMayBeCheckedAgainstAnotherFolder) {
    CreateImage();
    fs::copy(m_temp.Path() / "Check", m_temp.Path() / "Copy", fs::copy_options::recursive);
    CRecordingSink verify;
    // The folder's own name and place do not count, only what lies below it.
    EXPECT_EQ(OnVerifyImage(m_temp / "Copy", m_image, verify), ImageOutcome::success);
    EXPECT_EQ(verify.events, kUnchanged);
}

TEST_F(ImageCommandsTest, CreateRefusesAnImagePathThatIsAFolder) {
    fs::create_directory(m_image);
    CRecordingSink sink;
    EXPECT_EQ(Create(sink), ImageOutcome::failed);
    // Refused before "enable: 0" and before any scan, so there is no "enable: 1" to wait for
    // either.
    EXPECT_EQ(sink.events, (Events{"clear", "box: Can't create CRC file."}));
    EXPECT_TRUE(sink.scanned.empty());
}

TEST_F(ImageCommandsTest, CreateAsksBeforeOverwriting) {
    WriteFile(m_image, "keep me");
    CRecordingSink declined;
    EXPECT_EQ(Create(declined), ImageOutcome::failed);
    // The sink says no unless `answer` is set. Declining counts as failed, and the old file keeps
    // its content.
    EXPECT_EQ(declined.events, (Events{"clear", "ask: File already exist. Overwrite ti?"}));
    EXPECT_EQ(ReadFile(m_image), "keep me");

    CRecordingSink accepted;
    accepted.answer = true;
    EXPECT_EQ(Create(accepted), ImageOutcome::success);
    Events expected = kCreated;
    // The question comes right after "clear" and before "enable: 0"; from there on the events are
    // those of a Create without an old file.
    expected.insert(expected.begin() + 1, "ask: File already exist. Overwrite ti?");
    EXPECT_EQ(accepted.events, expected);
    EXPECT_TRUE(ReadFile(m_image).starts_with("ACP:CRC"));
}

// A trailing slash is refused even though the folder exists. In the second case / binds tighter
// than +, so the path is joined first and the reason text is put around it.
TEST_F(ImageCommandsTest, CreateRefusesAFolderThatCannotBeScanned) {
    // What exists but is no folder has no system's reason to give.
    const struct {
        std::string folder;
        std::string reason;
    } cases[] = {
        {m_folder + "/", ""},
        {m_temp / "missing", "\n" + m_temp / "missing" + ": No such file or directory"},
        {m_temp / "Check/m.txt", ""},
    };
    for (const auto& [folder, reason] : cases) {
        SCOPED_TRACE(folder);
        CRecordingSink sink;
        EXPECT_EQ(OnCreateImage(folder, m_image, sink), ImageOutcome::failed);
        const std::string failure =
            "Specified folder does not exist or cannot be accessed." + reason;
        EXPECT_EQ(sink.events, (Events{
                                   "clear",
                                   "enable: 0",
                                   "out: Creating an image of the specified folder...",
                                   "out: " + failure,
                                   "box: " + failure,
                                   "enable: 1",
                               }));
        // A failed Create leaves no image behind, so the next round is not met by the overwrite
        // question either.
        EXPECT_FALSE(fs::exists(m_image));
    }
}

// The missing parent folder is noticed only when the image is written, after the scan. That is why
// "Storing the image..." comes before the failure, unlike an image path that is itself a folder,
// which is refused at the start.
TEST_F(ImageCommandsTest, CreateReportsAnImageFileThatCannotBeCreated) {
    CRecordingSink sink;
    const std::string image = m_temp / "no/such/folder.crc";
    EXPECT_EQ(OnCreateImage(m_folder, image, sink), ImageOutcome::failed);
    const std::string failure = "Can't create CRC file.\n" + image + ": No such file or directory";
    EXPECT_EQ(sink.events, (Events{
                               "clear",
                               "enable: 0",
                               "out: Creating an image of the specified folder...",
                               "out: Storing the image...",
                               "out: " + failure,
                               "box: " + failure,
                               "enable: 1",
                           }));
}

TEST_F(ImageCommandsTest, VerifyReportsAnImageThatCannotBeOpened) {
    fs::create_directory(m_temp.Path() / "folder.crc");
    const struct {
        std::string image;
        const char* reason;
    } cases[] = {
        {m_temp / "missing.crc", "No such file or directory"},
        {m_temp / "folder.crc", "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        CRecordingSink sink;
        EXPECT_EQ(OnVerifyImage(m_folder, c.image, sink), ImageOutcome::failed);
        const std::string failure = "Can't open CRC file.\n" + c.image + ": " + c.reason;
        // Opening the image comes before the comparison is announced, so the list has neither an
        // "enable" event nor the "Comparing" line.
        EXPECT_EQ(sink.events, (Events{"clear", "out: " + failure, "box: " + failure}));
    }
}

TEST_F(ImageCommandsTest, VerifyReportsAnUnreadableImageWithoutScanning) {
    struct Case {
        std::string contents;
        std::string message;
    };
    // The contents hold zero bytes, at which a plain C string would end, so the length is given: 7
    // characters of "ACP:CRC" plus 3 bytes make 10, plus 6 bytes make 13.
    const Case cases[] = {
        {"Just some text, not an image.", "Unknown format."},
        {std::string("ACP:CRC\x02\x00\x04", 10), "Unsupported version."},
        {std::string("ACP:CRC\x01\x00\x04\x40\x01r", 13), "Broken CRC File."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        WriteFile(m_image, c.contents);
        CRecordingSink sink;
        EXPECT_EQ(Verify(sink), ImageOutcome::failed);
        EXPECT_EQ(sink.events, FailedVerify(c.message));
        // The image is read in full before the folder is touched, so a bad one costs no scan.
        EXPECT_TRUE(sink.scanned.empty());
    }
}

TEST_F(ImageCommandsTest, VerifyReportsAFolderThatCannotBeScanned) {
    // A good image is needed here, or Verify would stop at opening it and never reach the folder.
    CreateImage();
    CRecordingSink sink;
    EXPECT_EQ(OnVerifyImage(m_folder + "/", m_image, sink), ImageOutcome::failed);
    EXPECT_EQ(sink.events, FailedVerify("Specified folder does not exist or cannot be accessed."));
}

} // namespace
