#include "patch/RebuildFile.h"

#include "common/File.h"
#include "format/DiffFormat.h"
#include "patch/MkPatch.h"
#include "patch/TargetFiles.h"
#include "platform/SafeFolder.h"
#include "tests/patch/TestFolder.h"
#include "tests/support/DiffBody.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace patchtest;
using namespace testsupport;

namespace {

constexpr uint8_t kWide = DiffFormat::kFlagWideOffsets;
constexpr uint8_t kWords = DiffFormat::kFlagWordHeaders;

DataBlock Blk(uint8_t flags, uint32_t oldSize, std::vector<Command> commands) {
    DataBlock block;
    block.flags = flags;
    block.oldSize = oldSize;
    block.commands = std::move(commands);
    return block;
}

Command Lit(const std::string& data) {
    return {Command::literal, 0, 0, data};
}
Command Old(uint32_t count, uint32_t offset) {
    return {Command::oldCopy, count, offset, {}};
}
Command Rep(uint32_t count, uint32_t offset) {
    return {Command::repeat, count, offset, {}};
}

// What a block means, byte by byte, to check the rebuilt file against.
std::string Expand(const DataBlock& block, const std::string& old) {
    std::string out;
    for (const Command& command : block.commands) {
        if (command.kind == Command::literal)
            out += command.data;
        else if (command.kind == Command::oldCopy)
            out += old.substr(command.offset, command.count);
        else
            for (uint32_t i = 0; i < command.count; ++i)
                out += out[command.offset + i];
    }
    return out;
}

// Bytes of address space the process holds now.
rlim_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

class RebuildFileTest : public ::testing::Test {
protected:
    // Rebuilds "new" from the block (and "old" when given); a byte after the
    // block shows where the stream was left.
    void Rebuild(const DataBlock& block, uint32_t crc, const std::optional<std::string>& old) {
        if (old)
            WriteFile(m_scratch / "old", *old);
        BodyStream body(EncodeBlock(block) + "\x5A");
        const std::string oldName = "old";
        RebuildFile(body.stream, m_folder, "new", crc, old ? &oldName : nullptr, m_buffers);
        EXPECT_EQ(body.stream.GetByte(), 0x5A) << "the stream must stand right after the block";
    }

    bool OutputExists() const { return std::filesystem::exists(m_scratch / "new"); }

    TempFolder m_scratch;
    platform::SafeFolder m_folder{m_scratch.Path().string()};
    RebuildBuffers m_buffers;
};

struct GoodCase {
    const char* name;
    DataBlock block;
    std::optional<std::string> old;
    std::string expected;
};

void PrintTo(const GoodCase& c, std::ostream* os) {
    *os << c.name;
}

class RebuildGoodBlocks : public RebuildFileTest, public ::testing::WithParamInterface<GoodCase> {};

TEST_P(RebuildGoodBlocks, WritesTheContent) {
    const GoodCase& c = GetParam();
    ASSERT_EQ(Expand(c.block, c.old.value_or("")), c.expected) << "the table itself is wrong";
    Rebuild(c.block, CrcOf(c.expected), c.old);
    EXPECT_EQ(ReadFile(m_scratch / "new"), c.expected);
}

const std::string kDigits = "0123456789";

INSTANTIATE_TEST_SUITE_P(
    Blocks, RebuildGoodBlocks,
    ::testing::Values(
        GoodCase{"NoCommandsGiveAnEmptyFile", {}, std::nullopt, ""},
        GoodCase{"Literals", Blk(0, 0, {Lit("abc"), Lit("de")}), std::nullopt, "abcde"},
        GoodCase{"CountZeroWritesNothing",
                 Blk(0, 0, {Lit("ab"), Lit(""), Rep(0, 1), Old(0, 0), Lit("c")}), std::nullopt,
                 "abc"},
        GoodCase{"RepeatOfTheLastByte", Blk(kWords, 0, {Lit("x"), Rep(1000, 0)}), std::nullopt,
                 std::string(1001, 'x')},
        GoodCase{"RepeatAtDistanceThree", Blk(0, 0, {Lit("abc"), Rep(10, 0)}), std::nullopt,
                 "abcabcabcabca"},
        GoodCase{"RepeatThatDoesNotOverlap", Blk(0, 0, {Lit("abcdef"), Rep(3, 1)}), std::nullopt,
                 "abcdefbcd"},
        GoodCase{"CopiesFromTheOldVersion", Blk(0, 10, {Old(4, 3), Lit("-"), Old(2, 0)}), kDigits,
                 "3456-01"},
        GoodCase{"WideOffsetsAndWordHeaders",
                 Blk(kWide | kWords, 10, {Old(10, 0), Lit("ab"), Rep(5, 9)}), kDigits,
                 "0123456789ab9ab9a"},
        GoodCase{"OldSizeZeroWithAShortOldVersion", Blk(0, 0, {Old(5, 0), Lit("0123456789")}),
                 std::string("01234"), "012340123456789"},
        GoodCase{"OldSizeZeroWithFewCommandBytes", Blk(0, 0, {Old(3, 2)}), kDigits, "234"}));

// A long random block of every command, with copies and repeats that cross
// the engine's transfer pieces and overlap what they produce; copies spread
// over all of `old` and repeats reaching back anywhere into an output of
// about `outputSize` bytes, so that what the engine keeps in memory of
// either is outrun.
DataBlock RandomBlock(std::mt19937& random, const std::string& old, size_t outputSize) {
    DataBlock block = Blk(kWide | kWords, static_cast<uint32_t>(old.size()), {});
    size_t written = 0;
    while (written < outputSize) {
        const unsigned which = written == 0 ? 0 : random() % 3;
        if (which == 0) {
            std::string data(1 + random() % 16383, '\0');
            for (char& byte : data)
                byte = static_cast<char>(random());
            written += data.size();
            block.commands.push_back(Lit(data));
        } else if (which == 1) {
            const uint32_t count = 1 + random() % std::min<size_t>(32767, old.size() - 1);
            block.commands.push_back(Old(count, random() % (old.size() - count)));
            written += count;
        } else {
            const uint32_t count = 1 + random() % 16383;
            const size_t reach = random() % 2 ? std::min<size_t>(written, 9000) : written;
            const uint32_t distance = 1 + random() % reach;
            block.commands.push_back(Rep(count, static_cast<uint32_t>(written - distance)));
            written += count;
        }
    }
    return block;
}

std::string RandomText(std::mt19937& random, size_t size) {
    std::string text(size, '\0');
    for (char& byte : text)
        byte = static_cast<char>(random());
    return text;
}

// An old version of more than a megabyte and an output of a few.
TEST_F(RebuildFileTest, RandomBlocksMatchTheByteByByteMeaning) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 random(seed);
        const std::string old = RandomText(random, 1300000);
        const DataBlock block = RandomBlock(random, old, 2600000);
        const std::string expected = Expand(block, old);
        Rebuild(block, CrcOf(expected), old);
        ASSERT_EQ(ReadFile(m_scratch / "new"), expected) << "seed " << seed;
        std::filesystem::remove(m_scratch / "new");
    }
}

// A run lends the same memory to every file in turn: what a large file left
// in it must never show in a small one's content or checksum, nor the
// reverse. The small old versions are read through the cache of blocks, the
// large ones viewed.
TEST_F(RebuildFileTest, FilesOfVeryDifferentSizesInTurnShareTheMemory) {
    struct Step {
        size_t oldSize;
        size_t outputSize;
    };
    const Step steps[] = {{1300000, 2600000}, {200, 300},   {70000, 90000}, {1, 1},
                          {1300000, 2600000}, {5000, 70000}};
    std::mt19937 random(7);
    CReusedBuffer checksumBuffer;
    for (const Step& step : steps) {
        const std::string old = RandomText(random, step.oldSize + 1);
        const DataBlock block = RandomBlock(random, old, step.outputSize);
        const std::string expected = Expand(block, old);
        Rebuild(block, CrcOf(expected), old);
        ASSERT_EQ(ReadFile(m_scratch / "new"), expected) << "after " << step.outputSize;
        EXPECT_EQ(TargetFileCrc32(m_folder, "new", checksumBuffer), CrcOf(expected));
        std::filesystem::remove(m_scratch / "new");
    }
}

// Where the address space is limited (ulimit -v), the files cannot be
// viewed in memory; they are read instead, with the same result. The limit
// applies to the process, so the rebuild runs in a child process.
TEST_F(RebuildFileTest, UnderAnAddressSpaceLimitTheFilesAreReadInstead) {
    constexpr rlim_t kHeadroom = 8 << 20;
    std::mt19937 random(5);
    const std::string old = RandomText(random, 2 * kHeadroom);
    const DataBlock block = RandomBlock(random, old, 2600000);
    const std::string expected = Expand(block, old);
    WriteFile(m_scratch / "old", old);
    BodyStream body(EncodeBlock(block));
    const std::string oldName = "old";

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{AddressSpaceInUse() + kHeadroom, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(100);
        try {
            RebuildFile(body.stream, m_folder, "new", CrcOf(expected), &oldName, m_buffers);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the rebuild failed, 100: no limit";
    EXPECT_EQ(ReadFile(m_scratch / "new"), expected);
}

// Someone cuts the old version short while it is being copied from: the
// rebuild fails as for any content that does not match its checksum, and
// the patcher lives on to put everything back.
TEST_F(RebuildFileTest, AnOldVersionCutShortWhileItIsReadFailsTheRebuild) {
    std::mt19937 random(6);
    const std::string old = RandomText(random, 3 << 20);
    WriteFile(m_scratch / "old", old);
    std::vector<Command> copies(12, Old(32767, 0));
    copies.insert(copies.end(), 12, Old(32767, 2 << 20));
    const DataBlock block = Blk(kWide | kWords, static_cast<uint32_t>(old.size()), copies);
    BodyStream body(EncodeBlock(block));
    const std::string oldName = "old";
    const StopCheck cutShort = [this] { std::filesystem::resize_file(m_scratch / "old", 4096); };
    try {
        RebuildFile(body.stream, m_folder, "new", CrcOf(Expand(block, old)), &oldName, m_buffers,
                    cutShort);
        ADD_FAILURE() << "no failure";
    } catch (const CMkPatchException& e) {
        EXPECT_EQ(e.m_nCode, patchDamaged);
    }
    EXPECT_FALSE(OutputExists());
}

struct BadCase {
    const char* name;
    std::string blockBytes; // the whole block with its length field, and what follows
    std::optional<std::string> old;
    uint32_t crc;
    int code; // 0: the end-of-file exception
    bool namesOld;
};

std::string Block(const DataBlock& block) {
    return EncodeBlock(block);
}

DataBlock WithLength(DataBlock block, uint32_t length) {
    block.length = length;
    return block;
}

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class RebuildBadBlocks : public RebuildFileTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RebuildBadBlocks, FailAndLeaveNoOutput) {
    const BadCase& c = GetParam();
    if (c.old)
        WriteFile(m_scratch / "old", *c.old);
    BodyStream body(c.blockBytes);
    const std::string oldName = "old";
    try {
        RebuildFile(body.stream, m_folder, "new", c.crc, c.old ? &oldName : nullptr, m_buffers);
        ADD_FAILURE() << "no failure";
    } catch (const CMkPatchException& e) {
        EXPECT_EQ(e.m_nCode, c.code);
        EXPECT_EQ(e.m_strName, c.namesOld ? m_scratch / "old" : std::string());
    } catch (const CFileException& e) {
        EXPECT_EQ(c.code, 0) << e.what();
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
    }
    EXPECT_FALSE(OutputExists());
    if (c.old) {
        EXPECT_EQ(ReadFile(m_scratch / "old"), *c.old) << "the old version is never changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, RebuildBadBlocks,
    ::testing::Values(BadCase{"RepeatAtTheOutputLength", Block(Blk(0, 0, {Lit("ab"), Rep(1, 2)})),
                              std::nullopt, CrcOf("abb"), patchDamaged, false},
                      BadCase{"RepeatOfAnEmptyOutput", Block(Blk(0, 0, {Rep(0, 0)})), std::nullopt,
                              CrcOf(""), patchDamaged, false},
                      BadCase{"WrongChecksum", Block(Blk(0, 0, {Lit("abc")})), std::nullopt,
                              CrcOf("abd"), patchDamaged, false},
                      BadCase{"CommandPastTheStatedLength",
                              Block(WithLength(Blk(0, 0, {Lit("abc")}), 6)) + "more bytes",
                              std::nullopt, CrcOf("abc"), patchDamaged, false},
                      BadCase{"BlockLongerThanTheBody",
                              Block(WithLength(Blk(0, 0, {Lit("abc")}), 40)), std::nullopt,
                              CrcOf("abc"), 0, false},
                      // The commands are read ahead of their work: a damaged one
                      // still fails before the end of the body that lies after it.
                      BadCase{"RepeatAtTheOutputLengthBeforeTheBodyEnds",
                              Block(WithLength(Blk(0, 0, {Lit("ab"), Rep(1, 2), Lit("c")}), 40)),
                              std::nullopt, CrcOf("abbc"), patchDamaged, false},
                      BadCase{"BlockEndsInsideTheOldSize", Dword(4) + std::string("\0\0", 2),
                              std::nullopt, CrcOf(""), 0, false},
                      BadCase{"NegativeLength", Block(WithLength(Blk(0, 0, {}), 0x80000000u)),
                              std::nullopt, CrcOf(""), patchDamaged, false},
                      BadCase{"CopyPastTheEndOfTheOldVersion", Block(Blk(0, 10, {Old(5, 8)})),
                              kDigits, CrcOf(std::string("89\0\0\0", 5)), patchDamaged, false},
                      BadCase{"CopyFromAnOldVersionOfAnAddedFile", Block(Blk(0, 0, {Old(2, 0)})),
                              std::nullopt, CrcOf("01"), patchDamaged, false},
                      BadCase{"OldSizeDiffersFromTheOldVersion", Block(Blk(0, 9, {Old(3, 0)})),
                              kDigits, CrcOf("012"), patchOldSize, true},
                      BadCase{"OldSizeZeroWithALongOldVersionAndManyCommands",
                              Block(Blk(0, 0, {Lit("0123456789")})), std::string("012345"),
                              CrcOf("0123456789"), patchOldSize, true},
                      BadCase{"AddedFileWithAnOldSize", Block(Blk(0, 3, {Lit("abc")})),
                              std::nullopt, CrcOf("abc"), patchOldSize, false}));

// Until the engine gives it the old version's permissions, nobody but the
// owner may open the new version of a changed file.
TEST_F(RebuildFileTest, TheNewVersionOfAChangedFileIsForItsOwnerAlone) {
    Rebuild(Blk(0, 10, {Old(3, 0)}), CrcOf("012"), kDigits);
    EXPECT_EQ(PermsOf(m_scratch / "new"), std::filesystem::perms(0600));
}

TEST_F(RebuildFileTest, RefusesAnOutputThatExistsAndKeepsIt) {
    WriteFile(m_scratch / "new", "keep");
    BodyStream body(EncodeBlock(LiteralBlock("abc")));
    try {
        RebuildFile(body.stream, m_folder, "new", CrcOf("abc"), nullptr, m_buffers);
        ADD_FAILURE() << "no failure";
    } catch (const CMkPatchException& e) {
        EXPECT_EQ(e.m_nCode, patchFileCreate);
        EXPECT_EQ(e.m_strName, m_scratch / "new");
    }
    EXPECT_EQ(ReadFile(m_scratch / "new"), "keep");
}

TEST_F(RebuildFileTest, AMissingOldVersionFailsWithItsPath) {
    BodyStream body(EncodeBlock(LiteralBlock("abc")));
    const std::string oldName = "old";
    try {
        RebuildFile(body.stream, m_folder, "new", CrcOf("abc"), &oldName, m_buffers);
        ADD_FAILURE() << "no failure";
    } catch (const CMkPatchException& e) {
        EXPECT_EQ(e.m_nCode, patchOldOpen);
        EXPECT_EQ(e.m_strName, m_scratch / "old");
    }
    EXPECT_FALSE(OutputExists());
}

// A stop is asked for while a large file is read or written, not only
// between files; what the check throws ends the work, and a rebuilt file
// stops half-way is removed.
TEST_F(RebuildFileTest, ALargeFileAsksWhetherToStopAndStopsWhenTold) {
    struct Stop {};
    int asked = 0;
    const StopCheck stopAtTheThirdQuestion = [&asked] {
        if (++asked == 3)
            throw Stop();
    };
    const std::string large(4 << 20, 'x');
    WriteFile(m_scratch / "old", large);
    CReusedBuffer checksumBuffer;
    EXPECT_THROW(TargetFileCrc32(m_folder, "old", checksumBuffer, stopAtTheThirdQuestion), Stop);

    asked = 0;
    const std::string oldName = "old";
    const std::vector<Command> copies(100, Old(32767, 0));
    BodyStream body(EncodeBlock(Blk(kWide | kWords, large.size(), copies)));
    EXPECT_THROW(
        RebuildFile(body.stream, m_folder, "new", 0, &oldName, m_buffers, stopAtTheThirdQuestion),
        Stop);
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(OutputExists());

    asked = 0;
    EXPECT_EQ(TargetFileCrc32(m_folder, "old", checksumBuffer, [&asked] { ++asked; }),
              CrcOf(large));
    EXPECT_GT(asked, 0);
}

} // namespace
