/*
 * Checks the wording of failures: the system's own error text, preceded in Russian by a translated
 * kind where there is one, and for exceptions the path in front when they carry one. SystemReason
 * is given its language directly, while FailureReason is tested under a fixed locale.
 */
#include "shell/SystemReason.h"

#include "common/File.h"
#include "tests/shell/LocaleGuard.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(SystemReason, IsTheSystemsTextAndInRussianNamesTheKindBeforeIt) {
    const struct {
        int error;
        Language language;
        const char* expected;
    } cases[] = {
        {ENOSPC, Language::English, "No space left on device"},
        {ENOSPC, Language::Russian, "Нет места для записи (No space left on device)"},
        {EACCES, Language::Russian, "Доступ запрещён (Permission denied)"},
        // A failure without a Russian name keeps the system's text alone.
        {EINVAL, Language::Russian, "Invalid argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(SystemReason(c.error, c.language), c.expected);
    }
}

TEST(SystemReason, AFailureNamesItsPathWhenTheErrorHasOne) {
    // FailureReason takes no language argument, so without this the expected texts would depend on
    // the environment of the run.
    LocaleGuard english("C");
    // The ESC byte in the path must come out escaped, so that a file name cannot send control
    // sequences to the terminal.
    EXPECT_EQ(FailureReason(CFileException(CFileException::diskFull, ENOSPC, "/full/a\x1b.bin")),
              "/full/a\\x1B.bin: No space left on device");
    // Without a path there is no colon either, just the reason.
    EXPECT_EQ(FailureReason(CFileException(CFileException::accessDenied, EACCES)),
              "Permission denied");
    // Errors of the data, not of the system, keep their own text.
    EXPECT_EQ(FailureReason(CFileException(CFileException::endOfFile, -1)),
              "unexpected end of file");
    EXPECT_EQ(FailureReason(std::invalid_argument("a path the format cannot hold")),
              "a path the format cannot hold");
}

} // namespace
