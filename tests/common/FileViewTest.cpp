#include "platform/FileView.h"

#include "TestFiles.h"
#include "platform/FileIo.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace testfiles;

class FileViewTest : public ::testing::Test {
protected:
    void SetUp() override { WriteWholeFile(Path(), m_content); }

    fs::path Path() const { return m_folder / "file"; }

    platform::NativeFile Open(platform::OpenMode mode) {
        platform::NativeFile file;
        EXPECT_EQ(file.Open(Path(), mode), 0);
        return file;
    }

    Bytes Copy(platform::FileView& view, uint64_t offset, size_t count, bool expected = true) {
        Bytes out(count);
        EXPECT_EQ(view.Copy(offset, out.data(), count), expected) << "at " << offset;
        return out;
    }

    TempFolder m_folder;
    const Bytes m_content = RandomBytes(3 * 4096 + 100, 7);
};

TEST_F(FileViewTest, CopiesAnyRangeOfTheFile) {
    platform::FileView view;
    ASSERT_EQ(view.Map(Open(platform::OpenMode::read), m_content.size()), 0);
    EXPECT_TRUE(view.IsMapped());
    EXPECT_EQ(view.Length(), m_content.size());
    const struct {
        uint64_t offset;
        size_t count;
    } ranges[] = {{0, m_content.size()}, {4090, 20}, {m_content.size() - 1, 1}, {5, 0}};
    for (const auto& range : ranges) {
        const Bytes expected(m_content.begin() + static_cast<long>(range.offset),
                             m_content.begin() + static_cast<long>(range.offset + range.count));
        EXPECT_EQ(Copy(view, range.offset, range.count), expected) << "at " << range.offset;
    }
}

TEST_F(FileViewTest, AnEmptyFileIsViewedAsNothing) {
    platform::FileView view;
    EXPECT_EQ(view.Map(Open(platform::OpenMode::read), 0), 0);
    EXPECT_FALSE(view.IsMapped());
    EXPECT_EQ(view.Length(), 0u);
}

// The patcher views the file it is writing: what is written after the view
// was made, through the handle, shows in it.
TEST_F(FileViewTest, AViewLongerThanTheFileShowsWhatIsWrittenLater) {
    platform::NativeFile file = Open(platform::OpenMode::readWriteExisting);
    platform::FileView view;
    ASSERT_EQ(view.Map(file, 1 << 20), 0);
    const Bytes more = RandomBytes(10000, 8);
    uint64_t position = 0;
    ASSERT_EQ(file.Seek(0, 2, position), 0);
    ASSERT_EQ(file.Write(more.data(), more.size()), 0);
    EXPECT_EQ(Copy(view, position, more.size()), more);
}

// Someone else cuts the file short while it is viewed: the vanished bytes
// are reported as missing, now and later, and the process lives on.
TEST_F(FileViewTest, AFileCutShortUnderTheViewFailsTheCopyInsteadOfTheProcess) {
    platform::FileView view;
    ASSERT_EQ(view.Map(Open(platform::OpenMode::read), m_content.size()), 0);
    EXPECT_EQ(Copy(view, 8192, 100)[0], m_content[8192]);
    fs::resize_file(Path(), 100);
    Copy(view, 8192, 100, false);
    Copy(view, 0, 10, false);
}

// How a bus error ends a process without the view's handler: the address
// sanitizer, where it is built in, reports it and exits instead of the signal.
#if defined(__SANITIZE_ADDRESS__)
const auto kEndedByBusError = testing::ExitedWithCode(1);
constexpr const char* kBusErrorReport = "DEADLYSIGNAL";
#else
const auto kEndedByBusError = testing::KilledBySignal(SIGBUS);
constexpr const char* kBusErrorReport = "";
#endif

// The view's handler of bus errors takes only its own: a bus error anywhere
// else still ends the process as it would without it.
TEST_F(FileViewTest, OtherBusErrorsStillEndTheProcess) {
    EXPECT_EXIT(
        {
            platform::FileView view;
            if (view.Map(Open(platform::OpenMode::read), m_content.size()) != 0)
                std::exit(3);
            const int fd = open(Path().c_str(), O_RDONLY);
            void* other = mmap(nullptr, 8192, PROT_READ, MAP_SHARED, fd, 0);
            if (other == MAP_FAILED)
                std::exit(4);
            fs::resize_file(Path(), 0);
            std::exit(static_cast<volatile const char*>(other)[4096]);
        },
        kEndedByBusError, kBusErrorReport);
    EXPECT_EXIT(
        {
            platform::FileView view;
            if (view.Map(Open(platform::OpenMode::read), m_content.size()) != 0)
                std::exit(3);
            std::raise(SIGBUS);
            std::exit(0);
        },
        kEndedByBusError, kBusErrorReport);
}

} // namespace
