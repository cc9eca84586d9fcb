/*
 * Checks that the length query of the CFile base class, which works through seeks, puts the
 * position back, and that CFileException keeps what it was given.
 */
#include "common/File.h"

#include <gtest/gtest.h>

namespace {

// A file that only knows its position and length, to check the base class's
// length query through seeks.
class FixedLengthFile : public CFile {
public:
    explicit FixedLengthFile(uint64_t length) : m_length(length) {}
    uint64_t GetPosition() const override { return m_position; }
    uint64_t Seek(int64_t offset, SeekPosition from) override {
        // The sum is signed so that negative offsets from the current position or the end work:
        // with length 100, -4 from the end gives 96.
        const int64_t base = from == begin     ? 0
                             : from == current ? static_cast<int64_t>(m_position)
                                               : static_cast<int64_t>(m_length);
        m_position = static_cast<uint64_t>(base + offset);
        return m_position;
    }
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void*, size_t) override {}

private:
    uint64_t m_length;
    uint64_t m_position = 0;
};

TEST(CFileTest, LengthQueryLeavesThePositionUnchanged) {
    FixedLengthFile file(100);
    // 42 is neither the start nor the end, so a query that left the position at 0 or 100 would
    // show.
    file.Seek(42, CFile::begin);
    EXPECT_EQ(file.GetLength(), 100u);
    EXPECT_EQ(file.GetPosition(), 42u);
}

TEST(CFileExceptionTest, KeepsCauseErrorAndName) {
    const CFileException error(CFileException::endOfFile, -1, "a.zv");
    EXPECT_EQ(error.m_cause, CFileException::endOfFile);
    EXPECT_EQ(error.m_lOsError, -1);
    EXPECT_EQ(error.m_strFileName, "a.zv");
    // Only the file name has to appear in the message; its wording is free.
    EXPECT_NE(std::string(error.what()).find("a.zv"), std::string::npos);
}

} // namespace
