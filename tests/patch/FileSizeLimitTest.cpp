// A write that the system refuses part-way (here: the file-size limit, as a
// full disk would) rolls the whole run back. The limit applies to the
// process, so the run happens in a child process.

#include "common/File.h"
#include "tests/patch/PatchFixture.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace patchtest;

namespace {

constexpr rlim_t kLimit = 64 * 1024;

TEST_F(PatchFixture, AWriteRefusedForItsSizeRollsEverythingBack) {
    MakeOldVersion();
    const TreePicture before = PictureOf(Target());
    DiffBody body = FullDiff();
    body.AddedFile("big.bin", std::string(3 * kLimit, 'b')).End();

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(100);
        const Outcome outcome = Apply(body);
        _exit(outcome.kind == Outcome::fileError && outcome.cause == CFileException::diskFull
                  ? 0
                  : 1 + outcome.kind);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1 + the outcome kind, or 100: no limit";
    EXPECT_EQ(PictureOf(Target()), before);
}

} // namespace
