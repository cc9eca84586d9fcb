// The filters as files: overwriting before finishing, cancellation, abort,
// the unsupported direction, and the code builder's depth limit.

#include "CodecTestSupport.h"
#include "codec/HuffmanBuild.h"
#include "codec/HuffmanTable.h"
#include "codec/LHACompressFile.h"
#include "codec/LHAExtractFile.h"
#include "common/BlockMemFile.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(CompressFilter, ExpandsToTheOverwrittenContent) {
    Bytes data = Text(30000, 1);
    CBlockMemFile target(4096);
    CLHACompressFile filter(target, nullptr, nullptr);
    filter.Write(data.data(), data.size());
    // Taken before the patch, to show below that overwriting four bytes in the middle leaves the
    // end of the file where it was.
    const uint64_t end = filter.GetPosition();
    filter.Seek(12345, CFile::begin);
    const uint8_t patch[4] = {0xDE, 0xAD, 0xBE, 0xEF};
    filter.Write(patch, sizeof patch);
    filter.Seek(0, CFile::end);
    EXPECT_EQ(filter.GetPosition(), end);
    EXPECT_EQ(filter.GetLength(), data.size());
    filter.Finish();
    const uint64_t written = target.GetLength();
    filter.Finish();
    EXPECT_EQ(target.GetLength(), written) << "a second Finish wrote again";

    // The expected data is patched only now, after the filter has produced its output, so the
    // patch can have reached the container only through Seek and Write.
    std::memcpy(data.data() + 12345, patch, sizeof patch);
    Bytes container(target.GetLength());
    target.SeekToBegin();
    ASSERT_EQ(target.Read(container.data(), container.size()), container.size());
    EXPECT_TRUE(Expand(container) == data);
}

TEST(CompressFilter, CancelledOrAbortedLeavesTheTargetEmpty) {
    const Bytes data = Text(20000, 2);
    {
        CBlockMemFile target(4096);
        ProgressRecorder progress;
        // For 20000 bytes the second report comes part-way, at 8448. The log must stop at two
        // entries, and the target must hold nothing of the work already done.
        progress.cancelAt = 2;
        CLHACompressFile filter(target, &ProgressRecorder::Callback, &progress);
        filter.Write(data.data(), data.size());
        EXPECT_THROW(filter.Finish(), CUserException);
        EXPECT_EQ(progress.log.size(), 2u);
        EXPECT_EQ(target.GetLength(), 0u);
    }
    {
        CBlockMemFile target(4096);
        ProgressRecorder progress;
        {
            // The filter's scope ends before the checks, so its destruction must not write to the
            // target or report progress either.
            CLHACompressFile filter(target, &ProgressRecorder::Callback, &progress);
            filter.Write(data.data(), data.size());
            // Unlike a cancel from the callback, an abort makes Finish return quietly, without an
            // exception or a single report.
            filter.m_bAbort = true;
            EXPECT_NO_THROW(filter.Finish());
        }
        EXPECT_TRUE(progress.log.empty());
        EXPECT_EQ(target.GetLength(), 0u);
    }
}

TEST(ExpandFilter, CancelStopsTheConstruction) {
    const Bytes container = Compress(Text(30000, 3));
    ProgressRecorder progress;
    progress.cancelAt = 2; // at (n, 8192)
    EXPECT_THROW(Expand(container, &progress), CUserException);
    ASSERT_EQ(progress.log.size(), 2u);
    EXPECT_EQ(progress.log[1], std::make_pair(30000u, 8192u));
}

TEST(Filters, RefuseTheDirectionTheyDoNotServe) {
    CBlockMemFile target(4096);
    CLHACompressFile compress(target, nullptr, nullptr);
    uint8_t byte = 0;
    // The exception is caught by hand because its cause and system error are checked too.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        compress.Read(&byte, 1);
        ADD_FAILURE() << "Read on the compressor did not throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
        EXPECT_EQ(e.m_lOsError, -1);
    }

    CBlockMemFile source(4096);
    const Bytes container = Compress(Text(5000, 4));
    source.Write(container.data(), container.size());
    source.SeekToBegin();
    CLHAExtractFile expand(source, nullptr, nullptr);
    try {
        expand.Write(&byte, 1);
        ADD_FAILURE() << "Write on the decompressor did not throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::endOfFile);
        EXPECT_EQ(e.m_lOsError, -1);
    }
    // The refused Write must leave the expanded content usable: from 4990, a request for 20 bytes
    // yields the 10 that remain of 5000.
    EXPECT_EQ(expand.GetLength(), 5000u);
    expand.Seek(4990, CFile::begin);
    uint8_t tail[20];
    EXPECT_EQ(expand.Read(tail, sizeof tail), 10u);
}

// Both forms of container expand to the same bytes when the content goes to
// the scratch file part-way; a stored content, which reports no progress,
// still stops when the caller asks.
TEST(ExtractFilter, ExpandsPastItsMemoryBudgetAndStopsAStoredCopyOnRequest) {
    const struct {
        const char* form;
        Bytes data;
        bool stored;
    } cases[] = {
        {"compressed", Text(100000, 6), false},
        {"stored", RandomBytes(3u << 20, 7), true}, // several pieces between questions
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        const Bytes container = Compress(c.data);
        CBlockMemFile source(4096);
        source.Write(container.data(), container.size());
        CBlockMemFile* scratch = nullptr;
        int questions = 0;
        // Builds the limits for one extraction. The budget of 20000 bytes is below both inputs, so
        // each needs the scratch file. The last function answers false at question number stopAt;
        // the counter is raised first, so 0 never stops the copy.
        auto limits = [&](int stopAt) {
            return CLHAExtractFile::Limits{20000,
                                           [&] {
                                               auto file = std::make_unique<CBlockMemFile>(4096);
                                               // The filter takes ownership of the scratch file.
                                               // This plain pointer only lets the test look at it,
                                               // and it may be used only while that filter is
                                               // alive.
                                               scratch = file.get();
                                               return file;
                                           },
                                           [&questions, stopAt] { return ++questions != stopAt; }};
        };
        source.SeekToBegin();
        CLHAExtractFile expand(source, nullptr, nullptr, limits(0));
        ASSERT_NE(scratch, nullptr);
        // The scratch file must hold the whole content, not just the part beyond the memory
        // budget.
        EXPECT_EQ(scratch->GetLength(), c.data.size());
        Bytes back(c.data.size());
        EXPECT_EQ(expand.Read(back.data(), back.size()), back.size());
        EXPECT_EQ(back, c.data);

        EXPECT_EQ(questions > 1, c.stored);
        if (c.stored) {
            // The counter is shared by all limits made in this round. It already stands at 2 or
            // more here, so without the reset question number 2 would never come and the copy
            // would run to its end.
            questions = 0;
            source.SeekToBegin();
            EXPECT_THROW(CLHAExtractFile(source, nullptr, nullptr, limits(2)), CUserException);
        }
    }
}

// Frequencies that grow like Fibonacci numbers make an optimal tree as deep as
// the alphabet; the limited code must stay complete and decodable.
TEST(HuffmanCodes, DepthLimitKeepsACompleteDecodableCode) {
    constexpr unsigned n = lha::kNT; // 19 symbols, a 25-level optimal tree with these counts
    // There is room for 2n - 1 nodes, as a binary tree with 19 leaves has 18 inner nodes. Only the
    // first n entries are symbol counts.
    uint16_t freq[2 * n - 1] = {};
    uint32_t a = 1, b = 1;
    for (unsigned i = 0; i < n; ++i) {
        freq[i] = static_cast<uint16_t>(a);
        const uint32_t next = a + b;
        a = b;
        b = next;
    }
    uint8_t len[n];
    uint16_t code[n];
    lha::CHuffmanBuilder builder;
    ASSERT_GE(builder.Build(n, freq, len, code), n);

    uint32_t kraft = 0;
    for (unsigned i = 0; i < n; ++i) {
        ASSERT_GE(len[i], 1);
        ASSERT_LE(len[i], 16);
        // A code of length l covers 2^(16 - l) of the 65536 patterns of 16 bits: length 1 takes
        // 32768, length 16 takes one. A sum of exactly 65536 means that no pattern is left over
        // and none is claimed twice.
        kraft += 1u << (16 - len[i]);
        if (i > 0) {
            // The counts never fall as i rises, so the lengths must never rise.
            EXPECT_LE(len[i], len[i - 1]) << "a more frequent symbol got a longer code";
        }
    }
    EXPECT_EQ(kraft, 1u << 16);

    uint16_t table[256];
    uint16_t left[lha::kTreeSize];
    uint16_t right[lha::kTreeSize];
    lha::BuildDecodeTable(n, len, 8, table, left, right);
    for (unsigned symbol = 0; symbol < n; ++symbol) {
        // With its first bit at bit 15, a code can be looked up by its top eight bits: the
        // three-bit code 101 becomes 0xA000 and selects entry 0xA0.
        const unsigned bits = code[symbol] << (16 - len[symbol]); // left-aligned
        unsigned node = table[bits >> 8] & lha::kEntryValueMask;
        // Values below n are symbols, so a code of up to eight bits needs no step here. A longer
        // one lands on an inner node and follows its remaining bits from 0x80 down: a ten-bit code
        // takes two steps.
        for (unsigned mask = 0x80; node >= n; mask >>= 1)
            node = (bits & mask) ? right[node] : left[node];
        EXPECT_EQ(node, symbol);
    }
}

} // namespace
