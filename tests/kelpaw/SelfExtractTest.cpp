/*
 * Checks how a program file is searched for diff data appended to it, and what is reported for
 * plain, damaged and odd files. Each test builds the bytes of a program, usually with a diff
 * behind it, and the fixture writes them to disk and runs the detection on that file. The result
 * tells the outcomes apart: an offset means usable data, a message means damage, and neither means
 * a plain program. Tests that alter a byte of the options must fix the checksum before detection,
 * or they would see the damage message.
 */
#include "kelpaw/SelfExtract.h"

#include "kelpaw/KelpaWStrings.h"
#include "tests/kelpaw/DiffBuilder.h"
#include "tests/kelpaw/ScopedEnvironment.h"

#include <gtest/gtest.h>

namespace {

using namespace kelpawtest;
using testfiles::TempFolder;
using testfiles::WriteWholeFile;

// Stands for the patcher's own code: it holds the magic too, but followed by
// a zero byte, as the program's copy of it is.
Bytes ProgramPart(size_t size) {
    // The literal is split because the E of ELF is a hex digit and would otherwise be taken into
    // the escape before it.
    Bytes bytes = ToBytes("\x7f"
                          "ELF program ACP:DIFF");
    bytes.push_back(0);
    // Pads to the wanted size. The text and its zero byte take 22 bytes, so a smaller size would
    // cut them off.
    bytes.resize(size, 0x90);
    return bytes;
}

const std::string kBody = DiffBody().AddedFolder("x").End().Bytes();

class SelfExtractTest : public ::testing::Test {
protected:
    // Writes the bytes to the same path on each call, so one test can examine several variants in
    // turn.
    SelfExtractInfo Detect(const Bytes& file) {
        WriteWholeFile(self, file);
        return DetectSelfExtracting(self.string());
    }

    TempFolder temp;
    std::filesystem::path self = temp.Path() / "KelpaW";
};

TEST_F(SelfExtractTest, AProgramWithoutDataIsPlain) {
    const SelfExtractInfo info = Detect(ProgramPart(5000));
    EXPECT_EQ(info.strSelfPath, self.string());
    EXPECT_EQ(info.nSfxOffset, 0u);
    EXPECT_EQ(info.nDamageMessage, 0u);
    EXPECT_TRUE(info.strTitle.empty());
}

TEST_F(SelfExtractTest, FindsAppendedDataWithItsTitle) {
    const Bytes program = ProgramPart(3000);
    const Bytes file = MakeDiff(kBody, DiffOptions().Title("My update"), program);
    const SelfExtractInfo info = Detect(file);
    // The offset is not where the appended data starts but the place of the compressed length,
    // behind the header and the options.
    EXPECT_EQ(info.nSfxOffset, CompressedLengthPos(file, program.size()));
    EXPECT_EQ(info.strTitle, "My update");
    EXPECT_EQ(info.nDamageMessage, 0u);
    EXPECT_FALSE(info.targetFolder);
}

TEST_F(SelfExtractTest, FindsDataThatStraddlesTheReadChunks) {
    // The search reads 64 KiB at a time: put the magic across that border.
    for (const size_t programSize : {size_t{65536 - 4}, size_t{65536 - 9}, size_t{65536}}) {
        // The pattern is ten bytes long. The three sizes leave four of them, nine of them and none
        // before the border, so in the last case it starts exactly with the second chunk.
        const Bytes program = ProgramPart(programSize);
        const Bytes file = MakeDiff(kBody, {}, program);
        EXPECT_EQ(Detect(file).nSfxOffset, CompressedLengthPos(file, program.size()))
            << programSize;
    }
}

TEST_F(SelfExtractTest, DamagedDataIsReported) {
    const Bytes program = ProgramPart(2000);
    const Bytes file = MakeDiff(kBody, DiffOptions().Title("t"), program);
    Bytes changedProgram = file;
    // A flipped bit in the program part must count as damage too, so the check covers more than
    // the appended data.
    changedProgram[100] ^= 0x01;
    Bytes changedBody = file;
    changedBody[file.size() - 6] ^= 0x80;
    // Losing just the last byte is told apart from changed content and has its own message.
    const Bytes cut(file.begin(), file.end() - 1);

    EXPECT_EQ(Detect(changedProgram).nDamageMessage, IDS_BROKEN_SFX);
    EXPECT_EQ(Detect(changedBody).nDamageMessage, IDS_BROKEN_SFX);
    const SelfExtractInfo info = Detect(cut);
    EXPECT_EQ(info.nDamageMessage, IDS_SFX_TOO_SHORT);
    EXPECT_EQ(info.nSfxOffset, 0u);
}

// The pattern, a version byte and a trailer offset far beyond any end.
Bytes HeaderWithTrailer(uint32_t trailer) {
    // The result is 15 bytes: ten of pattern, one of version and four of trailer offset, highest
    // byte first, so 515 is written as 00 00 02 03.
    Bytes bytes = ToBytes("ACP:DIFF\x04\x02");
    bytes.push_back(0);
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<uint8_t>(trailer >> shift));
    return bytes;
}

TEST_F(SelfExtractTest, OnlyAPatternTenBytesBeforeTheEndCounts) {
    Bytes file = ProgramPart(100);
    // The impossible trailer offset shows whether the data was examined: an ignored pattern gives
    // no message, an examined one gives the message for short data.
    const Bytes header = HeaderWithTrailer(0xFFFFFFFF);
    file.insert(file.end(), header.begin(), header.end());
    file.resize(file.size() + 4); // the pattern now ends 9 bytes before the end
    EXPECT_EQ(Detect(file).nDamageMessage, 0u);
    file.push_back(0); // 10 bytes: the data is examined, and its trailer is beyond the end
    EXPECT_EQ(Detect(file).nDamageMessage, IDS_SFX_TOO_SHORT);
}

TEST_F(SelfExtractTest, OddDataIsPlainWithoutMessage) {
    const Bytes program = ProgramPart(500);
    Bytes trailerInHeader = program;
    // The trailer is said to start at 515, right where the 15-byte header ends behind the 500
    // bytes of program, which leaves no room for what belongs between them.
    const Bytes header = HeaderWithTrailer(500 + 15);
    trailerInHeader.insert(trailerInHeader.end(), header.begin(), header.end());
    trailerInHeader.resize(trailerInHeader.size() + 40);

    // The first pattern decides, even when real data follows.
    Bytes firstPatternBad = trailerInHeader;
    // Intact data is appended behind the bad pattern, yet the search must not go on to it.
    const Bytes real = MakeDiff(kBody, {}, firstPatternBad);

    const Bytes tiny = ToBytes("ACP:DIFF\x04\x02\0\0\0\0\x20\0\0\0\0");

    for (const Bytes& file : {trailerInHeader, real, tiny}) {
        const SelfExtractInfo info = Detect(file);
        EXPECT_EQ(info.nSfxOffset, 0u);
        EXPECT_EQ(info.nDamageMessage, 0u);
    }
    EXPECT_EQ(DetectSelfExtracting((temp.Path() / "absent").string()).nSfxOffset, 0u);
}

TEST_F(SelfExtractTest, BadOptionsEndInPlainModeButKeepTheTitle) {
    const Bytes program = ProgramPart(700);
    Bytes file = MakeDiff(kBody, DiffOptions().Title("Kept"), program);
    file[CompressedLengthPos(file, program.size()) - 1] = 9; // the options' end byte
    // Without a matching checksum the file would be reported as broken, and the test would never
    // reach the bad option byte.
    FixChecksum(file);
    const SelfExtractInfo info = Detect(file);
    EXPECT_EQ(info.nSfxOffset, 0u);
    EXPECT_EQ(info.nDamageMessage, 0u);
    EXPECT_EQ(info.strTitle, "Kept");
}

TEST_F(SelfExtractTest, TheRegistryNamesTheTargetInSelfExtractingModeOnly) {
    const std::string store = (temp.Path() / "hkcu.reg").string();
    WriteWholeFile(store, ToBytes("Windows Registry Editor Version 5.00\r\n\r\n"
                                  "[HKEY_CURRENT_USER\\Software\\Vendor\\App]\r\n"
                                  "\"InstallDir\"=\"/opt/app\\\\\"\r\n"));
    // Has to be set before Detect runs, because the target is looked up during the detection.
    ScopedEnvironment environment("ZORVEL_REGISTRY_HKCU", store);
    const Bytes program = ProgramPart(900);
    const DiffOptions options = DiffOptions().Registry("hkcu\\Software\\Vendor\\App\\InstallDir");
    Bytes file = MakeDiff(kBody, options, program);
    // The export escapes the backslash, so the stored data is /opt/app with one backslash at its
    // end, and that separator is dropped from the target.
    EXPECT_EQ(Detect(file).targetFolder, "/opt/app");

    // Changes only the options' end byte, so the registry option is still there and must now be
    // left unused.
    file[CompressedLengthPos(file, program.size()) - 1] = 1;
    FixChecksum(file);
    EXPECT_FALSE(Detect(file).targetFolder);
}

} // namespace
