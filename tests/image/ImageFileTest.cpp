/*
 * Checks the image writer and reader against byte strings held in memory. WriteToBytes turns a
 * folder tree into bytes, and ReadFromBytes turns bytes into a tree, the reported errors and the
 * stop position; Dump then lets two trees be compared as text. Small helpers build single records
 * by hand, so damaged images can be fed to the reader as easily as good ones. The first write test
 * proves those helpers against literal bytes, and later tests rely on them. Two tests call
 * ReadImageFolder directly, one on a folder that already has children and one to see its
 * exceptions.
 */
#include "image/ImageFile.h"

#include "common/BlockMemFile.h"
#include "common/Crc32.h"
#include "format/ImageFormat.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Keeps each report instead of just the last, so a comparison with the whole vector also notices a
// second report for the same image.
class CErrorRecorder : public IImageReadOutput {
public:
    void ReportImageError(ImageError error) override { errors.push_back(error); }
    std::vector<ImageError> errors;
};

// Rewinds first, because writing leaves the position at the end of the file. The length check is
// an EXPECT since the fatal ASSERT macros return without a value and do not compile in a function
// that returns one.
Bytes FileContents(CBlockMemFile& file) {
    Bytes bytes(file.GetLength(), '\0');
    file.SeekToBegin();
    EXPECT_EQ(file.Read(bytes.data(), bytes.size()), bytes.size());
    return bytes;
}

Bytes WriteToBytes(const DFSDir& root) {
    CBlockMemFile file;
    CBigEndianStream stream(file);
    WriteImage(stream, root);
    return FileContents(file);
}

// A refused image shows as a null `root` with the reason in `errors`; `position` is filled in
// either way.
struct ReadResult {
    std::unique_ptr<DFSDir> root;
    std::vector<ImageError> errors;
    uint64_t position; // where the reader stopped
};

ReadResult ReadFromBytes(const Bytes& bytes) {
    CBlockMemFile file;
    file.Write(bytes.data(), bytes.size());
    file.SeekToBegin();
    CBigEndianStream stream(file);
    CErrorRecorder recorder;
    ReadResult result;
    result.root = ReadImage(stream, recorder);
    result.errors = recorder.errors;
    result.position = file.GetPosition();
    return result;
}

// Size and checksum are set directly, with no content behind them, so a test can claim a size such
// as 0xFFFFFFFF at no cost.
std::unique_ptr<DFSFile> MakeFile(const std::string& name, uint32_t size, uint32_t crc) {
    auto file = std::make_unique<DFSFile>(name, 0, 0);
    file->m_dwSize = size;
    file->m_dwCrc = crc;
    return file;
}

// One line per node, indented by depth, so that two trees compare as text.
void DumpTo(const DFSDir& folder, const std::string& indent, std::string& out) {
    // Takes the children in their stored order and does not sort them, so a wrong order in a tree
    // shows up as a difference in the text.
    for (const auto& child : folder.m_children) {
        if (child->GetType() == DFSEntry::typeFolder) {
            out += indent + "[" + child->m_strName + "]\n";
            DumpTo(static_cast<const DFSDir&>(*child), indent + "  ", out);
        } else {
            const auto& file = static_cast<const DFSFile&>(*child);
            out += indent + file.m_strName + " " + std::to_string(file.m_dwSize) + " " +
                   std::to_string(file.m_dwCrc) + "\n";
        }
    }
}

std::string Dump(const DFSDir& root) {
    std::string out = "[" + root.m_strName + "]\n";
    DumpTo(root, "  ", out);
    return out;
}

// Records written by hand, to build images no writer would produce.
Bytes Word(uint32_t value) {
    // Numbers are stored high byte first: Word(0x4007) gives the bytes 40 07. Bits above the low
    // sixteen are dropped.
    return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}
Bytes Dword(uint32_t value) {
    return Word(value >> 16) + Word(value & 0xFFFF);
}
Bytes FolderStart(const std::string& name) {
    // The top two bits of a record's first word give its kind (01 folder, 10 file, 11 end marker)
    // and the other fourteen the name length. "C:\Data" has 7 characters, so its word is 0x4007.
    return Word(0x4000 + static_cast<uint32_t>(name.size())) + name;
}
Bytes FileRecord(const std::string& name, uint32_t size, uint32_t crc) {
    // The name follows the two numbers, so a file with a one-letter name takes 2 + 4 + 4 + 1 = 11
    // bytes.
    return Word(0x8000 + static_cast<uint32_t>(name.size())) + Dword(size) + Dword(crc) + name;
}
// Must stay above the images built from it: constants of one source file are initialised from top
// to bottom, and kDataImage reads both kEnd and kHeader.
const Bytes kEnd = Word(0xC000);
// The length 3 is given because the middle byte is zero and would end the string early. The whole
// header is 7 + 3 = 10 bytes.
const Bytes kHeader = Bytes("ACP:CRC") + Bytes("\x01\x00\x04", 3);

// The folder C:\Data with an empty folder Sub and the file a.txt holding "abc".
std::unique_ptr<DFSDir> DataFolder() {
    auto root = std::make_unique<DFSDir>("C:\\Data", 0, 0);
    // The file goes in before the folder, yet the image below has Sub first: InsertSorted places
    // folders ahead of files.
    root->InsertSorted(MakeFile("a.txt", 3, Crc32Of("abc", 3)));
    root->InsertSorted(std::make_unique<DFSDir>("Sub", 0, 0));
    return root;
}

// The checksum is a literal here while DataFolder computes it, so comparing the two also checks
// Crc32Of.
const Bytes kDataImage = kHeader + FolderStart("C:\\Data") + FolderStart("Sub") + kEnd +
                         FileRecord("a.txt", 3, 0x352441C2) + kEnd;

TEST(ImageWrite, DataFolderGivesTheDocumentedBytes) {
    // The literal is split after the escapes because a hex escape swallows all hex digits that
    // follow: "\x07" joined to "C:" would take the C, and "\xC2" the a of a.txt. The zero bytes
    // inside make the explicit length necessary: 10 + 9 + 5 + 2 + 15 + 2 = 43.
    const Bytes expected("ACP:CRC\x01\x00\x04"
                         "\x40\x07"
                         "C:\\Data"
                         "\x40\x03"
                         "Sub"
                         "\xC0\x00"
                         "\x80\x05"
                         "\x00\x00\x00\x03"
                         "\x35\x24\x41\xC2"
                         "a.txt"
                         "\xC0\x00",
                         43);
    EXPECT_EQ(WriteToBytes(*DataFolder()), expected);
    EXPECT_EQ(kDataImage, expected);
}

TEST(ImageWrite, EmptyFolderIsHeaderRootAndEndMarker) {
    DFSDir root("/srv/data", 0, 0);
    EXPECT_EQ(WriteToBytes(root), kHeader + FolderStart("\\srv\\data") + kEnd);
}

TEST(ImageWrite, OnlyTheRootNameGetsTheStoredSeparator) {
    DFSDir root("/srv/data", 0, 0);
    auto sub = std::make_unique<DFSDir>("odd\\name", 0, 0);
    sub->InsertSorted(MakeFile("back\\slash", 0, 0));
    root.InsertSorted(std::move(sub));
    // Only the slashes of the root's name become backslashes; a backslash in a child's name is an
    // ordinary character and is written as it stands. The two end markers close odd\name and then
    // the root.
    EXPECT_EQ(WriteToBytes(root), kHeader + FolderStart("\\srv\\data") + FolderStart("odd\\name") +
                                      FileRecord("back\\slash", 0, 0) + kEnd + kEnd);
}

// A longer name would spill into the kind bits of the record's first word. The longest one must
// survive the round trip, and one character more must make the writer throw instead of storing a
// wrong record.
TEST(ImageWrite, NameLengthIsLimitedToFourteenBits) {
    DFSDir longest("r", 0, 0);
    longest.InsertSorted(MakeFile(std::string(ImageFormat::kMaxNameLength, 'n'), 1, 2));
    const ReadResult read = ReadFromBytes(WriteToBytes(longest));
    ASSERT_NE(read.root, nullptr);
    EXPECT_EQ(Dump(*read.root), Dump(longest));

    DFSDir tooLong("r", 0, 0);
    tooLong.InsertSorted(MakeFile(std::string(ImageFormat::kMaxNameLength + 1, 'n'), 1, 2));
    CBlockMemFile file;
    CBigEndianStream stream(file);
    EXPECT_THROW(WriteImage(stream, tooLong), CFileException);
}

TEST(ImageRead, WrittenTreeReadsBackUnchanged) {
    auto root = std::make_unique<DFSDir>("C:\\Data", 0, 0);
    auto docs = std::make_unique<DFSDir>("Docs", 0, 0);
    auto deep = std::make_unique<DFSDir>("deep", 0, 0);
    deep->InsertSorted(MakeFile("locked.bin", 12345, 0xFFFFFFFF));
    docs->InsertSorted(std::move(deep));
    // The largest size needs all 32 bits, and the four different checksum bytes would expose a
    // writer and reader that disagree on their order.
    docs->InsertSorted(MakeFile("\xD0\xB0\xD0\xB1.txt", 0xFFFFFFFF, 0x01020304));
    docs->InsertSorted(std::make_unique<DFSDir>("empty", 0, 0));
    root->InsertSorted(std::move(docs));
    root->InsertSorted(MakeFile("empty.txt", 0, 0));
    root->InsertSorted(MakeFile("Zeta", 7, 0xCAFEBABE));

    const ReadResult read = ReadFromBytes(WriteToBytes(*root));
    ASSERT_NE(read.root, nullptr);
    EXPECT_TRUE(read.errors.empty());
    EXPECT_EQ(Dump(*read.root), Dump(*root));
}

struct ReadCase {
    const char* what;
    Bytes bytes;
    std::optional<ImageError> error; // nothing: the image is accepted
    uint64_t position;               // where reading stops
};

// GoogleTest finds this through the type of the argument. Without it a failing case would be
// listed as the raw bytes of the struct, not by its description.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

class ImageReadCases : public testing::TestWithParam<ReadCase> {};

TEST_P(ImageReadCases, AcceptsOrRefusesWithTheRightReason) {
    const ReadCase& c = GetParam();
    const ReadResult read = ReadFromBytes(c.bytes);
    if (c.error) {
        EXPECT_EQ(read.root, nullptr);
        // Compared with a vector of one element, so a refusal must be reported exactly once.
        EXPECT_EQ(read.errors, std::vector<ImageError>{*c.error});
    } else {
        ASSERT_NE(read.root, nullptr);
        EXPECT_TRUE(read.errors.empty());
    }
    // Checked for refused images too: it shows that reading stopped at the point where the outcome
    // was settled.
    EXPECT_EQ(read.position, c.position);
}

const Bytes kRoot = FolderStart("r");
const Bytes kMinimal = kHeader + kRoot + kEnd;

// The header is judged byte by byte, so a wrong third magic byte stops at 3, a wrong major version
// at 8 and a wrong minor version at 9. Data that ends early is broken even if what is there
// matches: "ACP" is broken at 3, while "ACX" is an unknown format at 3.
INSTANTIATE_TEST_SUITE_P(
    Headers, ImageReadCases,
    testing::Values(ReadCase{"empty file", "", ImageError::broken, 0},
                    ReadCase{"first three magic bytes only", "ACP", ImageError::broken, 3},
                    ReadCase{"third magic byte differs", "ACX:CRC\x01\x00\x04" + kRoot + kEnd,
                             ImageError::unknownFormat, 3},
                    ReadCase{"first magic byte differs", "XCP:CRC", ImageError::unknownFormat, 1},
                    ReadCase{"major version 2", "ACP:CRC" + Bytes("\x02\x00\x04", 3) + kRoot + kEnd,
                             ImageError::unsupportedVersion, 8},
                    ReadCase{"minor version 1", "ACP:CRC" + Bytes("\x01\x01\x04", 3) + kRoot + kEnd,
                             ImageError::unsupportedVersion, 9},
                    ReadCase{"any build byte", "ACP:CRC" + Bytes("\x01\x00\xFF", 3) + kRoot + kEnd,
                             std::nullopt, 15},
                    ReadCase{"header only", kHeader, ImageError::broken, 10}));

// Header and root start take 10 + 3 = 13 bytes, so the next word ends at 15, where an end marker,
// a bad child kind or a name that does not fit stops the reader. A root of the wrong kind stops at
// 12, right after its first word. Without the end marker the file record is still read, 13 + 11 =
// 24, and the cut record ends at 13 + 2 + 4 + 1 = 20.
INSTANTIATE_TEST_SUITE_P(
    Records, ImageReadCases,
    testing::Values(
        ReadCase{"minimal image", kMinimal, std::nullopt, 15},
        ReadCase{"bytes after the root's end marker", kMinimal + "garbage" + Word(0), std::nullopt,
                 15},
        ReadCase{"end marker with low bits set", kHeader + kRoot + Word(0xFFFF), std::nullopt, 15},
        ReadCase{"root end marker missing", kHeader + kRoot + FileRecord("f", 1, 1),
                 ImageError::broken, 24},
        ReadCase{"root is a file record", kHeader + FileRecord("f", 1, 1) + kEnd,
                 ImageError::broken, 12},
        ReadCase{"root kind 00", kHeader + Word(0x0001) + "r" + kEnd, ImageError::broken, 12},
        ReadCase{"child kind 00", kHeader + kRoot + Word(0x0000) + kEnd, ImageError::broken, 15},
        ReadCase{"name longer than the rest of the file", kHeader + kRoot + Word(0x7FFF) + "abc",
                 ImageError::broken, 15},
        ReadCase{"file record cut in its CRC",
                 kHeader + kRoot + Word(0x8001) + Dword(1) + Bytes(1, '\0'), ImageError::broken,
                 20}));

// Runs through the lengths 0 to 42; the last one cuts the root's end marker in half. The full
// image is read at the end to show that the cuts alone caused the refusals.
TEST(ImageRead, EveryTruncationIsBroken) {
    for (size_t length = 0; length < kDataImage.size(); ++length) {
        SCOPED_TRACE(length);
        const ReadResult read = ReadFromBytes(kDataImage.substr(0, length));
        EXPECT_EQ(read.root, nullptr);
        EXPECT_EQ(read.errors, std::vector<ImageError>{ImageError::broken});
    }
    EXPECT_NE(ReadFromBytes(kDataImage).root, nullptr);
}

TEST(ImageRead, ChildrenOutOfOrderReadIntoTheSortedTree) {
    const Bytes unsorted = kHeader + FolderStart("C:\\Data") + FileRecord("z.txt", 1, 1) +
                           FileRecord("a.txt", 3, 0x352441C2) + FolderStart("b") + kEnd +
                           FolderStart("Sub") + kEnd + FolderStart("A") + kEnd + kEnd;
    const ReadResult read = ReadFromBytes(unsorted);
    ASSERT_NE(read.root, nullptr);
    // Folders come before files, and case is ignored: by byte value "Sub" would stand before "b".
    // The number 891568578 is 0x352441C2 in decimal.
    EXPECT_EQ(Dump(*read.root), "[C:\\Data]\n"
                                "  [A]\n"
                                "  [b]\n"
                                "  [Sub]\n"
                                "  a.txt 3 891568578\n"
                                "  z.txt 1 1\n");
}

// Many names that are equal without regard to case, in a random order: the
// reader must give exactly the order of inserting them one by one, which
// puts an equal entry in front of the one inserted before it.
TEST(ImageRead, EqualNamesEndUpAsRepeatedInsertionPlacesThem) {
    const char* const names[] = {"a", "A", "b", "B", "ab", "Ab", "aB", "_", "\xE4", "\xC4"};
    // The seed is fixed and the C++ standard defines this generator's output, so each run sees the
    // same names and a failing round can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        DFSDir expected("r", 0, 0);
        DFSDir existing("r", 0, 0);
        Bytes children;
        for (uint32_t n = 0; n < 40; ++n) {
            const std::string name = names[random() % std::size(names)];
            const bool isFolder = random() % 3 == 0;
            // The counter n serves as size and checksum, which lets Dump tell files of the same
            // name apart. Both branches are converted to the base pointer because the conditional
            // operator needs one common type.
            auto node = isFolder ? std::unique_ptr<DFSEntry>(std::make_unique<DFSDir>(name, 0, 0))
                                 : std::unique_ptr<DFSEntry>(MakeFile(name, n, n));
            // The first few are already in the folder the reader fills.
            if (n < 5) {
                auto copy = isFolder
                                ? std::unique_ptr<DFSEntry>(std::make_unique<DFSDir>(name, 0, 0))
                                : std::unique_ptr<DFSEntry>(MakeFile(name, n, n));
                existing.InsertSorted(std::move(copy));
            } else {
                // Records are appended in the order of insertion, so the reader meets the
                // remaining 35 nodes just as `expected` receives them.
                children += isFolder ? FolderStart(name) + kEnd : FileRecord(name, n, n);
            }
            expected.InsertSorted(std::move(node));
        }
        CBlockMemFile file;
        // There is no header or root record here: ReadImageFolder begins with a folder's first
        // child and ends at that folder's end marker.
        const Bytes bytes = children + kEnd;
        file.Write(bytes.data(), bytes.size());
        file.SeekToBegin();
        CBigEndianStream stream(file);
        ReadImageFolder(stream, existing);
        EXPECT_EQ(Dump(existing), Dump(expected));
    }
}

Bytes NestedFolders(int depth) {
    Bytes bytes = kHeader + kRoot;
    for (int level = 0; level < depth; ++level)
        bytes += FolderStart("d");
    // Runs one time more than the loop above, because the root needs an end marker as well: depth
    // 2 gives two folders and three markers.
    for (int level = 0; level <= depth; ++level)
        bytes += kEnd;
    return bytes;
}

TEST(ImageRead, NestingIsLimited) {
    const ReadResult deepest = ReadFromBytes(NestedFolders(kMaxImageDepth));
    ASSERT_NE(deepest.root, nullptr);
    const DFSDir* folder = deepest.root.get();
    int depth = 0;
    // Each folder holds at most one child, so following the first one walks the whole chain. The
    // count leaves out the root, as the limit does.
    while (!folder->m_children.empty()) {
        folder = static_cast<const DFSDir*>(folder->m_children.front().get());
        ++depth;
    }
    EXPECT_EQ(depth, kMaxImageDepth);

    const ReadResult tooDeep = ReadFromBytes(NestedFolders(kMaxImageDepth + 1));
    EXPECT_EQ(tooDeep.root, nullptr);
    EXPECT_EQ(tooDeep.errors, std::vector<ImageError>{ImageError::broken});
}

TEST(ImageRead, ReadImageFolderThrowsWithTheCause) {
    struct Case {
        Bytes bytes;
        CFileException::Cause cause;
    };
    // The cause separates data that ends too soon from a record of a bad kind, two faults that
    // ReadImage reports alike as broken. The third case promises 9 characters and holds 5.
    const Case cases[] = {
        {FileRecord("f", 1, 1), CFileException::endOfFile},
        {Word(0x0000), CFileException::invalidFile},
        {Word(0x4000 + 9) + "short", CFileException::endOfFile},
    };
    for (const Case& c : cases) {
        CBlockMemFile file;
        file.Write(c.bytes.data(), c.bytes.size());
        file.SeekToBegin();
        CBigEndianStream stream(file);
        DFSDir folder("r", 0, 0);
        try {
            ReadImageFolder(stream, folder);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& error) {
            EXPECT_EQ(error.m_cause, c.cause);
        }
    }
}

} // namespace
