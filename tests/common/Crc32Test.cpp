/*
 * Holds the checksum code to a slow bit-at-a-time reference and to fixed values, from plain
 * buffers up to files on disk and open streams. Buffer tests go through Crc32Of and CCrc32. File
 * tests write content into a temporary folder and expect FileCrc32 to agree with the reference, or
 * to give all ones when the file can't be read. Stream tests also pin where the file position ends
 * up, because StreamCrc32 reads whole pieces even when fewer bytes are to be summed.
 */
#include "common/Crc32.h"

#include "TestFiles.h"
#include "common/BlockMemFile.h"
#include "common/BufferedFile.h"

#include <gtest/gtest.h>

namespace {

using namespace testfiles;

// The definition itself, one bit at a time, to check the fast paths against.
uint32_t BitwiseCrc32(const uint8_t* data, size_t size) {
    // Starting from all ones lets leading zero bytes change the result. With no input the final
    // inversion turns this into 0, the value expected for empty text.
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Eight rounds shift the whole byte out, lowest bit first, which is why the polynomial is
        // in its reflected form and the shift goes right.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0);
    }
    return ~crc;
}

uint32_t BitwiseCrc32(const Bytes& bytes) {
    return BitwiseCrc32(bytes.data(), bytes.size());
}

TEST(Crc32Test, KnownValues) {
    const struct {
        std::string text;
        uint32_t crc;
    } cases[] = {
        {"", 0x00000000u},
        {"a", 0xE8B7BE43u},
        {"abc", 0x352441C2u},
        {"123456789", 0xCBF43926u},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        EXPECT_EQ(Crc32Of(c.text.data(), c.text.size()), c.crc);
    }
}

// Every length up to a few hundred and some past the vector thresholds, at
// every alignment, against the bitwise definition.
TEST(Crc32Test, MatchesDefinitionForAllSizesAndAlignments) {
    // Long enough for the largest size at the largest offset: 69983 + 15 = 69998, within 70000.
    const Bytes data = RandomBytes(70000, 1);
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 300; ++size)
        sizes.push_back(size);
    for (size_t size : {1023u, 1024u, 4095u, 4096u, 4097u, 65535u, 65536u, 65537u, 69983u})
        sizes.push_back(size);
    for (size_t size : sizes)
        for (size_t offset = 0; offset < 16; ++offset) {
            if (offset + size > data.size())
                continue;
            // ASSERT ends the test at the first mismatch; 310 sizes at 16 offsets could otherwise
            // print thousands of failures.
            ASSERT_EQ(Crc32Of(data.data() + offset, size), BitwiseCrc32(data.data() + offset, size))
                << "size " << size << " offset " << offset;
        }
}

TEST(Crc32Test, PiecewiseUpdatesEqualOneUpdate) {
    const Bytes data = RandomBytes(20000, 2);
    std::mt19937 generator(3);
    for (int round = 0; round < 50; ++round) {
        CCrc32 crc;
        size_t done = 0;
        while (done < data.size()) {
            // A piece is 0 to 699 bytes, cut to what is left, so empty updates occur too and must
            // leave the sum as it is.
            const size_t piece = std::min<size_t>(generator() % 700, data.size() - done);
            crc.Update(data.data() + done, piece);
            done += piece;
        }
        ASSERT_EQ(crc.Result(), BitwiseCrc32(data));
    }
}

TEST(Crc32Test, ResetStartsOver) {
    CCrc32 crc;
    // Without a working Reset these seven bytes would still count and the check value for
    // "123456789" would not come out.
    crc.Update("garbage", 7);
    crc.Reset();
    crc.Update("123456789", 9);
    EXPECT_EQ(crc.Result(), 0xCBF43926u);
}

TEST(FileCrc32Test, ChecksumsWholeFiles) {
    TempFolder folder;
    // The sizes sit on and beside 4096 and 65536. Size 0 matters as well: an empty file gives 0,
    // which keeps it apart from an unreadable one.
    for (size_t size : {0u, 1u, 4095u, 4096u, 4097u, 65536u, 65537u, 200000u}) {
        SCOPED_TRACE(size);
        const Bytes data = RandomBytes(size, static_cast<uint32_t>(size));
        WriteWholeFile(folder / "file", data);
        EXPECT_EQ(FileCrc32(folder / "file"), BitwiseCrc32(data));
    }
}

TEST(FileCrc32Test, UnreadableGivesAllOnes) {
    TempFolder folder;
    fs::create_directory(folder / "folder");
    EXPECT_EQ(FileCrc32(folder / "missing"), 0xFFFFFFFFu);
    EXPECT_EQ(FileCrc32(folder / "folder"), 0xFFFFFFFFu);
}

TEST(FileCrc32Test, FileWithoutReadPermissionGivesAllOnes) {
    TempFolder folder;
    if (PermissionsAreIgnored(folder))
        GTEST_SKIP() << "running with privileges that read any file";
    WriteWholeFile(folder / "locked", Bytes{1, 2, 3});
    fs::permissions(folder / "locked", fs::perms::none);
    EXPECT_EQ(FileCrc32(folder / "locked"), 0xFFFFFFFFu);
}

TEST(StreamCrc32Test, CountedRangeFromCurrentPosition) {
    const Bytes data = RandomBytes(10000, 4);
    // Reading goes in pieces of 4096 bytes. Summing 5000 bytes takes two, so the position ends at
    // 8192 though the sum stops at 5000. From 9990 only 10 of the 50 bytes exist, so both end at
    // 10000. A count of 0 still reads one piece.
    const struct {
        uint64_t start;
        uint32_t count;
        size_t expectedEnd; // where the checksum stops
        uint64_t position;  // where the file is left
    } cases[] = {
        {0, 10, 10, 4096},     {0, kCrcToEnd, 10000, 10000}, {100, kCrcToEnd, 10000, 10000},
        {0, 5000, 5000, 8192}, {0, 4096, 4096, 4096},        {9990, 50, 10000, 10000},
        {0, 0, 0, 4096},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.count);
        CBlockMemFile file;
        file.Write(data.data(), data.size());
        file.Seek(static_cast<int64_t>(c.start), CFile::begin);
        EXPECT_EQ(StreamCrc32(file, c.count),
                  BitwiseCrc32(data.data() + c.start, c.expectedEnd - c.start));
        EXPECT_EQ(file.GetPosition(), c.position);
    }
}

TEST(StreamCrc32Test, TenBytesOfAHundredLeavesTheBufferedFileAtTheEnd) {
    TempFolder folder;
    const Bytes data = RandomBytes(100, 5);
    WriteWholeFile(folder / "f", data);
    CBufferedFile file(folder / "f", CBufferedFile::modeRead, 1024);
    EXPECT_EQ(StreamCrc32(file, 10), BitwiseCrc32(data.data(), 10));
    EXPECT_EQ(file.GetPosition(), 100u);
}

TEST(StreamCrc32Test, FileOfExactlyOnePieceAgreesWithFileCrc32) {
    TempFolder folder;
    const Bytes data = RandomBytes(4096, 6);
    WriteWholeFile(folder / "f", data);
    // The file is exactly one piece long, so its only data arrives in a full read and no short
    // read marks the end.
    CBufferedFile file(folder / "f", CBufferedFile::modeRead, 1024);
    EXPECT_EQ(StreamCrc32(file, kCrcToEnd), FileCrc32(folder / "f"));
    EXPECT_EQ(FileCrc32(folder / "f"), BitwiseCrc32(data));
}

} // namespace
