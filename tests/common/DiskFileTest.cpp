/*
 * Runs CDiskFile on real files in a temporary folder: which cause each failed open gives, how
 * reads, writes, seeks and length changes act on the position, and how a handle refuses the
 * direction it was not opened for. Where the cause matters, the test catches CFileException and
 * looks inside it instead of only expecting a throw. Content is read back only after the writing
 * file has been closed or has left its scope.
 */
#include "common/DiskFile.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

namespace {

using namespace testfiles;

// Returns the cause of a failed open, or none if the file opened. Each failure must also carry the
// path as given and a positive system error, so every failing row of the table below checks those
// two as well.
CFileException::Cause OpenFailure(const std::string& path, CDiskFile::OpenFlags flags,
                                  bool noFollow = false) {
    try {
        CDiskFile file(path, flags, noFollow);
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_strFileName, path);
        EXPECT_GT(error.m_lOsError, 0);
        return error.m_cause;
    }
    return CFileException::none;
}

TEST(DiskFileTest, OpeningFailuresMapToCauses) {
    TempFolder folder;
    WriteWholeFile(folder / "exists", Bytes{1});
    fs::create_directory(folder / "folder");
    fs::create_symlink(folder / "exists", folder / "link");
    // The first two rows rely on neither mode creating the file. The link opens when followed and
    // fails only with noFollow set. /dev/null exists and may be read, but it is not a regular
    // file, hence the generic cause.
    const struct {
        std::string path;
        CDiskFile::OpenFlags flags;
        bool noFollow;
        CFileException::Cause cause;
    } cases[] = {
        {folder / "missing", CDiskFile::modeRead, false, CFileException::fileNotFound},
        {folder / "missing", CDiskFile::modeReadWriteExisting, false, CFileException::fileNotFound},
        {folder / "exists/below", CDiskFile::modeCreateWrite, false, CFileException::badPath},
        {folder / "folder", CDiskFile::modeRead, false, CFileException::accessDenied},
        {folder / "folder", CDiskFile::modeCreateWrite, false, CFileException::accessDenied},
        {folder / "exists", CDiskFile::modeCreateNew, false, CFileException::accessDenied},
        {folder / "link", CDiskFile::modeRead, true, CFileException::badPath},
        {folder / "link", CDiskFile::modeRead, false, CFileException::none},
        {"/dev/null", CDiskFile::modeRead, false, CFileException::genericException},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(OpenFailure(c.path, c.flags, c.noFollow), c.cause);
    }
}

TEST(DiskFileTest, ReadWriteSeekAndLength) {
    TempFolder folder;
    CDiskFile file(folder / "f", CDiskFile::modeCreateReadWrite);
    file.Write("0123456789", 10);
    EXPECT_EQ(file.GetPosition(), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.Seek(-4, CFile::end), 6u);
    char buffer[10] = {};
    EXPECT_EQ(file.Read(buffer, 10), 4u); // short only at the end
    EXPECT_EQ(std::string(buffer, 4), "6789");
    // The read stopped at 10, the end, so two back is 8 and "AB" replaces the digits 8 and 9.
    EXPECT_EQ(file.Seek(-2, CFile::current), 8u);
    file.Write("AB", 2);
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    // Shortening the file does not move the position, which now lies 5 bytes past the end.
    EXPECT_EQ(file.GetPosition(), 10u);
    try {
        file.Seek(-1, CFile::begin);
        FAIL() << "seek before the start";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::badSeek);
    }
    // A refused seek must leave the position where it was.
    EXPECT_EQ(file.GetPosition(), 10u);
    file.Close();
    // "AB" stood at offsets 8 and 9, so the cut to 5 bytes removed it.
    EXPECT_EQ(ReadWholeFile(folder / "f"), (Bytes{'0', '1', '2', '3', '4'}));
}

TEST(DiskFileTest, ExistingModesKeepTheContent) {
    TempFolder folder;
    WriteWholeFile(folder / "f", Bytes{1, 2, 3, 4});
    {
        // The file must not be emptied on opening, or bytes 1, 3 and 4 would be lost.
        CDiskFile file(folder / "f", CDiskFile::modeWriteExisting);
        file.Seek(1, CFile::begin);
        file.Write("\x09", 1);
    }
    EXPECT_EQ(ReadWholeFile(folder / "f"), (Bytes{1, 9, 3, 4}));
}

TEST(DiskFileTest, WrongDirectionIsRefused) {
    TempFolder folder;
    WriteWholeFile(folder / "f", Bytes{1, 2});
    CDiskFile reader(folder / "f", CDiskFile::modeRead);
    try {
        reader.Write("x", 1);
        FAIL() << "wrote to a read-only handle";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::accessDenied);
        EXPECT_EQ(error.m_strFileName, folder / "f");
    }
    CDiskFile writer(folder / "g", CDiskFile::modeCreateWrite);
    char byte;
    EXPECT_THROW(writer.Read(&byte, 1), CFileException);
}

TEST(DiskFileTest, AdoptsAnOpenFile) {
    TempFolder folder;
    WriteWholeFile(folder / "f", Bytes{'h', 'i'});
    platform::NativeFile native;
    ASSERT_EQ(native.Open(folder / "f", platform::OpenMode::read), 0);
    // The open handle is moved in, so native must not be used afterwards. The second argument is
    // the name the file reports in place of its real path.
    CDiskFile file(std::move(native), "shown name");
    char buffer[2];
    EXPECT_EQ(file.Read(buffer, 2), 2u);
    EXPECT_EQ(file.GetFilePath(), "shown name");
}

} // namespace
