// Where the encoder ends a block: when a new group of eight symbols starts and
// the symbol buffer holds 16360 bytes or more, so that every block but the
// last holds whole groups.

#include "codec/BitStream.h"
#include "codec/BlockWriter.h"
#include "codec/LhaFormat.h"
#include "common/BlockMemFile.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// The symbol count S of the first block after `symbols` symbols were put:
// matches at every `matchEvery`-th symbol (none when 0), literals elsewhere.
unsigned FirstBlockSymbols(unsigned symbols, unsigned matchEvery) {
    CBlockMemFile stream(4096);
    {
        CBitStream bits(stream, false, 0);
        auto writer = std::make_unique<lha::CBlockWriter>(bits);
        for (unsigned i = 0; i < symbols; ++i) {
            if (matchEvery != 0 && i % matchEvery == 0)
                writer->Put(lha::MatchSymbol(3 + i % 250), i % 8192);
            else
                writer->Put(i * 7 % 256, 0);
        }
        writer->WriteBlock();
        bits.Finish();
    }
    stream.SeekToBegin();
    CBitStream reader(stream, true, static_cast<uint32_t>(stream.GetLength()));
    return reader.ReadBits(16);
}

TEST(BlockBoundary, FallsAtTheFirstGroupPastTheFillLimit) {
    struct Case {
        unsigned symbols;
        unsigned matchEvery;
        unsigned firstBlock;
    };
    const Case cases[] = {
        // Literal groups take 9 bytes: the 1818th group reaches 16362.
        {14544, 0, 14544}, // the last group fills the buffer to 16362, no new group yet
        {14545, 0, 14544}, // a new group starts the next block
        {20000, 0, 14544},
        // Match groups take 25 bytes: the 655th group reaches 16375.
        {5240, 1, 5240},
        {5241, 1, 5240},
        // Four matches and four literals take 17 bytes: the 963rd group reaches 16371.
        {7704, 2, 7704},
        {7705, 2, 7704},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FirstBlockSymbols(c.symbols, c.matchEvery), c.firstBlock)
            << c.symbols << " symbols, a match every " << c.matchEvery;
    }
}

} // namespace
