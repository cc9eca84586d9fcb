/*
 * Checks how the platform layer describes and changes files, folders and links, using entries
 * built in a temporary folder. Queries by path and folder listings must describe the same entry
 * alike; attributes and write times are set and then read back, with std::filesystem as a second
 * witness for the permission bits. The calls report success as 0 and anything else as an error
 * code, which ClassifyError sorts into kinds.
 */
#include "platform/FileSystem.h"

#include "TestFiles.h"
#include "platform/Path.h"
#include "platform/SafeFolder.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using namespace testfiles;
using namespace platform;

// A failed query is recorded with its path but does not stop the test; the caller then gets info
// as the query left it. By default a link is described as itself.
FileInfo Info(const std::string& path, LinkPolicy links = LinkPolicy::describeLink) {
    FileInfo info;
    EXPECT_EQ(QueryFileInfo(path, info, links), 0) << path;
    return info;
}

TEST(FileSystemTest, DescribesFilesFoldersAndLinks) {
    TempFolder folder;
    WriteWholeFile(folder / "file", Bytes(123, 0));
    fs::create_directory(folder / "dir");
    fs::create_symlink(folder / "file", folder / "fileLink");
    fs::create_directory_symlink(folder / "dir", folder / "dirLink");
    fs::create_symlink(folder / "none", folder / "dangling");

    const FileInfo file = Info(folder / "file");
    EXPECT_EQ(file.kind, EntryKind::file);
    EXPECT_EQ(file.size, 123u);
    // Only these three bits are compared, so other attributes of the file are left open. The
    // folder below must match exactly.
    EXPECT_EQ(file.attributes & (attrArchive | attrFolder | attrReadOnly), attrArchive);
    const FileInfo dir = Info(folder / "dir");
    EXPECT_EQ(dir.kind, EntryKind::folder);
    EXPECT_EQ(dir.attributes, attrFolder);
    // A link is described as itself: its size is that of its text.
    const FileInfo fileLink = Info(folder / "fileLink");
    EXPECT_EQ(fileLink.kind, EntryKind::link);
    EXPECT_TRUE(fileLink.isLink);
    // The link holds the full path as its text, so its size is the length of that path and not the
    // 123 bytes of the file behind it.
    EXPECT_EQ(fileLink.size, (folder / "file").size());
    EXPECT_EQ(fileLink.attributes, attrArchive | attrLink);
    EXPECT_EQ(Info(folder / "dirLink").kind, EntryKind::link);
    EXPECT_EQ(Info(folder / "dangling").kind, EntryKind::link);
    // Followed, it is what it points to; a dangling one stays a link.
    EXPECT_EQ(Info(folder / "fileLink", LinkPolicy::followToFolder).size, 123u);
    EXPECT_EQ(Info(folder / "dirLink", LinkPolicy::followToFolder).kind, EntryKind::folder);
    EXPECT_EQ(Info(folder / "dangling", LinkPolicy::followToFolder).kind, EntryKind::link);
    std::string text;
    ASSERT_EQ(ReadLinkText(folder / "fileLink", text), 0);
    EXPECT_EQ(text, folder / "file");
    EXPECT_NE(ReadLinkText(folder / "file", text), 0);
    FileInfo missing;
    EXPECT_EQ(ClassifyError(QueryFileInfo(folder / "missing", missing)), ErrorKind::notFound);

    // The listing describes its entries the same way, "." and ".." left out.
    FolderListing listing;
    ASSERT_EQ(listing.Open(folder.Path().string()), 0);
    // A map makes the comparison independent of the order in which the system lists entries.
    std::map<std::string, EntryKind> kinds;
    FolderEntry entry;
    while (listing.Next(entry))
        kinds[entry.name] = entry.info.kind;
    const std::map<std::string, EntryKind> expected = {
        {"file", EntryKind::file},    {"dir", EntryKind::folder},    {"fileLink", EntryKind::link},
        {"dirLink", EntryKind::link}, {"dangling", EntryKind::link},
    };
    EXPECT_EQ(kinds, expected);
    EXPECT_NE(listing.Open(folder / "missing"), 0);
}

TEST(FileSystemTest, SetAttributesMapsReadOnlyAndExecuteToPermissionBits) {
    TempFolder folder;
    const std::string path = folder / "f";
    WriteWholeFile(path, Bytes{1});
    // Asks the disk anew at each call, since the bits change between the checks.
    const auto perms = [&] { return fs::status(path).permissions(); };
    fs::permissions(path, fs::perms(0644));

    // From 0644, read-only takes the write bits away (0444) and execute is added wherever reading
    // is allowed, giving 0555.
    ASSERT_EQ(SetAttributes(path, attrReadOnly | attrExecutable), 0);
    EXPECT_EQ(perms(), fs::perms(0555));
    EXPECT_EQ(Info(path).attributes & (attrReadOnly | attrExecutable),
              attrReadOnly | attrExecutable);
    // Without the two flags the execute bits go and the owner alone may write again: 0555 becomes
    // 0644, not 0666.
    ASSERT_EQ(SetAttributes(path, attrArchive | attrHidden), 0);
    EXPECT_EQ(perms(), fs::perms(0644));
    EXPECT_EQ(Info(path).attributes & (attrReadOnly | attrExecutable), 0u);

    fs::permissions(path, fs::perms(0600));
    ASSERT_EQ(SetAttributes(path, attrExecutable), 0);
    EXPECT_EQ(perms(), fs::perms(0700)); // execute only where reading is allowed

    fs::create_directory(folder / "d");
    fs::permissions(folder / "d", fs::perms(0755));
    ASSERT_EQ(SetAttributes(folder / "d", 0), 0); // a folder keeps its search bits
    EXPECT_EQ(fs::status(folder / "d").permissions(), fs::perms(0755));
}

TEST(FileSystemTest, LastWriteTimeRoundTrips) {
    TempFolder folder;
    WriteWholeFile(folder / "f", Bytes{1});
    // Times count 100 ns steps from 1601. The second has a fraction down to the last step. The
    // third lies 631151999.5 seconds before 1970, so its whole seconds round down to -631152000
    // and half a second remains.
    for (FileTime time : {FileTime{116444736000000000}, FileTime{132223104001234567},
                          FileTime{110133216005000000}}) { // 1970, 2020, 1950
        ASSERT_EQ(SafeFolder(folder.Path()).SetLastWriteTime("f", time), 0);
        EXPECT_EQ(Info(folder / "f").lastWrite, time);
    }
}

TEST(FileSystemTest, JoinPathUsesTheNativeSeparator) {
    EXPECT_EQ(JoinPath("/a/b", "c"), "/a/b/c");
    // An empty folder still gets its separator, so the result is a path from the root.
    EXPECT_EQ(JoinPath("", "c"), "/c");
}

} // namespace
