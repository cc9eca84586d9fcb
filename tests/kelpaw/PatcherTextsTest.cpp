/*
 * Checks the functions that turn completion codes, warnings and settings into the texts and icons
 * the user sees. Tables pair the codes with their exact wording and also cover codes that must
 * yield no text. The English tests share a fixture that fixes the locale through the environment
 * for the length of each test, while the Russian test stands outside it and sets its own.
 */
#include "kelpaw/PatcherTexts.h"

#include "kelpaw/KelpaWStrings.h"
#include "kelpaw/PatchRun.h"
#include "patch/MkPatch.h"
#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

// The texts are checked in English; the locale of the machine must not matter.
class PatcherTextsTest : public ::testing::Test {
protected:
    // LC_ALL takes precedence over LANG and the single LC_ variables, so setting this one is
    // enough. As a member, it is in place before the test body starts and lasts until the fixture
    // is destroyed.
    kelpawtest::ScopedEnvironment all{"LC_ALL", "C"};
};

TEST_F(PatcherTextsTest, EveryCompletionCodeHasItsMessage) {
    struct Case {
        int code;
        const char* text;
        MessageIcon icon;
    };
    const Case cases[] = {
        {runCannotOpen, "Can't open Diff file", MessageIcon::warning},
        {runCancelled, "Operation canceled by user", MessageIcon::warning},
        {runUnknownError, "Unknown error", MessageIcon::information},
        {runNotDiffFile, "Unknown Diff File format", MessageIcon::information},
        {runBadVersion, "Unsupported Diff File version", MessageIcon::information},
        {runDamaged, "Broken Diff File", MessageIcon::information},
        {runUnexpectedEnd, "Unexpected end of Diff file", MessageIcon::information},
        {runCrcMismatch, "Can't apply patch\nFile /t/a: different CRC32", MessageIcon::information},
        {runFolderCreate, "Can't create folder /t/a", MessageIcon::information},
        {runFileMissing, "File not exist or cannot be accessed: /t/a", MessageIcon::information},
        {runFolderMissing, "Folder not exist or cannot be accessed: /t/a",
         MessageIcon::information},
        {runNoTempFile, "Can't create temporary file in the folder /t/a", MessageIcon::information},
        {runFileCreate, "Can't create file /t/a", MessageIcon::information},
        {runOldOpen, "Can't open file /t/a", MessageIcon::information},
        {runOldSize, "Patched file have incorrect size: /t/a", MessageIcon::information},
        {runFileInUse, "File is in use: /t/a", MessageIcon::information},
        {runJournalDamaged,
         "The record of an interrupted update is damaged: /t/a\nNothing was changed. Check the "
         "folder, then delete that file.",
         MessageIcon::information},
        {runTargetBusy, "Another update is running on this folder: /t/a", MessageIcon::information},
    };
    for (const Case& c : cases) {
        // Every code gets the same path, though only some messages contain it. The two flags say
        // that no cancellation was requested and that no warnings were shown; the next test varies
        // them.
        const auto message = RunDoneMessage(c.code, "/t/a", false, false);
        // Stops the test when there is no message, since the lines below dereference the result.
        ASSERT_TRUE(message) << c.code;
        EXPECT_EQ(message->text, c.text) << c.code;
        EXPECT_EQ(message->icon, c.icon) << c.code;
    }
    // These codes have no message of their own, and the result is then empty, so callers must test
    // it before use.
    for (const int code : {2, 14, 21, -1})
        EXPECT_FALSE(RunDoneMessage(code, "", false, false)) << code;
}

TEST_F(PatcherTextsTest, SuccessAndCancellationDependOnTheRun) {
    EXPECT_EQ(RunDoneMessage(runPatched, "", false, false)->text, "Patched successfully");
    EXPECT_EQ(RunDoneMessage(runPatched, "", false, true)->text,
              "Patched successfully\n\nPleases, read warning messages carefully");
    // A late request does not spoil a success, but turns any failure into a cancellation.
    EXPECT_EQ(RunDoneMessage(runPatched, "", true, false)->text, "Patched successfully");
    // The int{} conversions give the list a single element type; enumerators mixed with the plain
    // 14 would not let it be deduced. Code 14 has no message of its own, as shown above, yet a
    // requested cancellation gives it one.
    for (const int code : {int{runDamaged}, int{runCrcMismatch}, int{runFileInUse}, 14}) {
        const auto message = RunDoneMessage(code, "/x", true, false);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->text, "Operation canceled by user");
        EXPECT_EQ(message->icon, MessageIcon::warning);
    }
}

TEST_F(PatcherTextsTest, OnlyAQuietSelfExtractingSuccessCloses) {
    // Each of the three lines below differs from this one in a single argument: first the
    // warnings, then the self-extracting flag, then the code. So every condition is shown to be
    // needed by itself.
    EXPECT_TRUE(ClosesAfterRun(runPatched, false, true));
    EXPECT_FALSE(ClosesAfterRun(runPatched, true, true));
    EXPECT_FALSE(ClosesAfterRun(runPatched, false, false));
    EXPECT_FALSE(ClosesAfterRun(runDamaged, false, true));
}

TEST_F(PatcherTextsTest, WarningsNameTheirPaths) {
    // Codes 8 and 13 at the end stand for numbers without a warning text: they give an empty
    // string, not an error.
    const std::pair<int, const char*> cases[] = {
        {warnFolderToDeleteMissing,
         "Warning: can't delete folder /a\n    Issue: folder not exist or cannot be accessed"},
        {warnFolderToDeleteIsFile, "Warning: can't delete /a\n    Issue: wanted to be a folder"},
        {warnFileToDeleteMissing,
         "Warning: can't delete file /a\n    Issue: file not exist or cannot be accessed"},
        {warnFileToDeleteIsFolder, "Warning: can't delete /a\n    Issue: wanted to be a file"},
        {warnFolderNotRemoved, "Warning: can't delete folder /a"},
        {warnFileNotDeleted, "Warning: can't delete file /a"},
        {warnKeptCopyNotRestored, "Warning: can't rename temporary file /b to /a"},
        {warnAddedFileNotDeleted, "Warning: can't delete added file /a"},
        {warnCreatedFolderNotRemoved, "Warning: can't delete added folder /a"},
        {warnInterruptedRolledBack,
         "Warning: an interrupted update had left /a half done; its changes were undone"},
        {warnInterruptedCommitted,
         "Warning: an interrupted update had left /a half done; it was completed"},
        {8, ""},
        {13, ""},
    };
    for (const auto& [code, text] : cases) {
        // Both names are filled in for every code, which shows that the second one appears only in
        // the message about the kept copy: "/b to /a".
        const PatchNotify notify{notifyWarning, code, "/a", "/b"};
        EXPECT_EQ(WarningText(notify), text) << code;
    }
    // The second name may be null for a warning that does not mention it.
    EXPECT_EQ(WarningText(PatchNotify{notifyWarning, warnFileNotDeleted, "/a", nullptr}),
              "Warning: can't delete file /a");
}

TEST_F(PatcherTextsTest, TitleStatusAndDefaults) {
    // An empty title falls back to the program's name and version; any other title replaces that
    // text completely.
    EXPECT_EQ(PatcherTitle(""), "Kelpa for Windows - Version 4.2.0");
    EXPECT_EQ(PatcherTitle("Update 7"), "Update 7");
    EXPECT_EQ(CurrentFileStatus("/t/x"), "Current: /t/x");
    EXPECT_EQ(DefaultTargetFolder("/home/u"), "/home/u/Target");
    EXPECT_EQ(DefaultDiffFile("/home/u"), "/home/u/default.zv");
    // The root folder already ends in a slash, so the file name must follow without a second one:
    // "/default.zv" and not "//default.zv".
    EXPECT_EQ(DefaultDiffFile("/"), "/default.zv");
}

TEST(PatcherRussianTextsTest, FollowTheLocale) {
    // A plain TEST is used because the fixture above would set LC_ALL to "C".
    const kelpawtest::ScopedEnvironment all("LC_ALL", "ru_RU.UTF-8");
    EXPECT_EQ(PatcherTitle(""), "Kelpa для Windows - Версия 4.2.0");
    // The comparison is exact, so the two spaces after the first word belong to the expected text.
    EXPECT_EQ(RunDoneMessage(runPatched, "", false, false)->text, "Обновление  успешно завершено");
    EXPECT_EQ(RunDoneMessage(runFolderCreate, "/p", false, false)->text,
              "Не удается создать папку /p");
}

} // namespace
