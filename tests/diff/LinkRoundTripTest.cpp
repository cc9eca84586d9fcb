// Symbolic links in version folders: every link is a file item with bit 5
// of its attributes set whose content is the link's text, so the test
// reader, which knows nothing of links, rebuilds each of them as that text;
// nothing behind a link ever reaches the body.

#include "DiffTestFolders.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace difftest {
namespace {

constexpr int32_t kInMemory = 0x7FFFFFFF;
constexpr uint8_t kLinkBit = 0x20;

void Link(const fs::path& at, const std::string& text) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(text, at);
}

struct LinkCase {
    const char* name;
    // Fills the old and the new version (both exist, empty, beforehand);
    // `outside` is a folder beside them that links may point into.
    std::function<void(const fs::path& oldDir, const fs::path& newDir, const fs::path& outside)>
        make;
    // The kinds of the items for the path "x", in order (empty: not checked).
    std::vector<int> itemsOfX;
};

const LinkCase kCases[] = {
    {"AddedLinksOfEveryKind",
     [](const fs::path&, const fs::path& newDir, const fs::path& outside) {
         PutFile(newDir / "lib" / "libz.so.1.3", Text("machine code of the library"));
         Link(newDir / "lib" / "libz.so.1", "libz.so.1.3");
         Link(newDir / "lib" / "libz.so", "libz.so.1"); // a chain
         Link(newDir / "current", "lib");               // to a folder
         Link(newDir / "dangling", "no/such/file");
         Link(newDir / "escape", outside.string()); // to a folder outside
         Link(newDir / "x", "../up");               // short text: a short block
     },
     {0x40}},
    {"RetargetedLink",
     [](const fs::path& oldDir, const fs::path& newDir, const fs::path&) {
         Link(oldDir / "x", "libssl.so.3.0.13");
         Link(newDir / "x", "libssl.so.3.0.14");
     },
     {0x50}},
    {"DeletedLinks",
     [](const fs::path& oldDir, const fs::path&, const fs::path& outside) {
         Link(oldDir / "x", "anything");
         Link(oldDir / "sub" / "escape", outside.string());
     },
     {0x20}},
    {"LinkBecomesFile",
     [](const fs::path& oldDir, const fs::path& newDir, const fs::path&) {
         Link(oldDir / "x", "text");
         PutFile(newDir / "x", Text("text")); // even with the same content
     },
     {0x20, 0x40}},
    {"FileBecomesLink",
     [](const fs::path& oldDir, const fs::path& newDir, const fs::path&) {
         PutFile(oldDir / "x", Text("a plain file"));
         Link(newDir / "x", "a plain file");
     },
     {0x20, 0x40}},
    {"LinkBecomesFolder",
     [](const fs::path& oldDir, const fs::path& newDir, const fs::path&) {
         Link(oldDir / "x", "elsewhere");
         PutFile(newDir / "x" / "inside.txt", Text("now a folder"));
     },
     {0x20, 0x30}},
    {"FolderBecomesLink",
     [](const fs::path& oldDir, const fs::path& newDir, const fs::path&) {
         PutFile(oldDir / "x" / "inside.txt", Text("was a folder"));
         Link(newDir / "x", "elsewhere");
     },
     {0x10, 0x40}},
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

class LinkPairs : public testing::TestWithParam<LinkCase> {};

TEST_P(LinkPairs, RebuildTheNewVersionWithoutFollowingAnyLink) {
    TempFolder dir;
    const fs::path oldDir = dir.Path() / "old", newDir = dir.Path() / "new";
    const fs::path outside = dir.Path() / "outside";
    PutFolder(oldDir);
    PutFolder(newDir);
    PutFile(outside / "secret.txt", Text("must never ship"));
    GetParam().make(oldDir, newDir, outside);
    FixFolderTimes(oldDir);
    FixFolderTimes(newDir);

    const std::vector<BodyItem> items = ReadBody(MakeBody(oldDir, newDir, kInMemory));
    std::vector<int> itemsOfX;
    for (const BodyItem& item : items) {
        SCOPED_TRACE(item.path);
        EXPECT_EQ(item.path.find("escape\\"), std::string::npos) << "a link was followed";
        if (item.path == "x")
            itemsOfX.push_back(item.kind << 4);
        // Bit 5 marks exactly the items whose new entry is a link.
        if (item.kind >= 4 && item.kind <= 6) {
            std::string relative = item.path;
            std::replace(relative.begin(), relative.end(), '\\', '/');
            EXPECT_EQ((item.attributes & kLinkBit) != 0, fs::is_symlink(newDir / relative));
        }
    }
    EXPECT_EQ(itemsOfX, GetParam().itemsOfX);
    Folder folder = LoadFolder(oldDir);
    ApplyBody(items, folder);
    EXPECT_EQ(folder, LoadFolder(newDir));
}

INSTANTIATE_TEST_SUITE_P(Links, LinkPairs, testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace difftest
