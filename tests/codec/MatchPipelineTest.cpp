// Matches found in parts on several threads are the matches of one finder
// running from the start, whatever the plan; so are the encoder's bytes and
// progress reports.

#include "CodecTestSupport.h"
#include "PipelineCheck.h"
#include "codec/BitStream.h"
#include "codec/Encoder.h"
#include "codec/LHACompressFile.h"
#include "common/BlockMemFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>

namespace {

using lha::kDicSize;

// Leaves the position at the start, because writing moves it to the end and a reader starting
// there would find nothing.
void Hold(CBlockMemFile& file, const Bytes& data) {
    file.Write(data.data(), data.size());
    file.SeekToBegin();
}

// A named ScanPlan; PrintTo joins this name to the input's, so that a failing case is shown as,
// for example, Text_TwoWorkersNoWarmUp.
struct Plan {
    const char* name;
    lha::ScanPlan plan;
};

struct PipelineCase {
    Input input;
    Plan plan;
};

// Sizes off every boundary, a warm-up of nothing (the fresh finders then
// always start in another state), and warm-ups of one window and more.
const Plan kPlans[] = {
    {"TwoWorkersNoWarmUp", {2, 2 * kDicSize, 0}},
    {"ThreeWorkersOneWindow", {3, 3 * kDicSize, kDicSize}},
    {"FourWorkersLongParts", {4, 40 * kDicSize, 4 * kDicSize}},
};

const Input kInputs[] = {
    {"Text", [] { return Text(700000, 21); }},
    {"Random", [] { return RandomBytes(100000, 22); }},
    {"Skewed", [] { return Skewed(300000); }},
    // Runs cross part starts and the end of the pipeline.
    {"RunsAndText",
     [] {
         return Concat({Text(30000, 23), Repeat(0, 40000), Text(9000, 24), Repeat('x', 20000),
                        RandomBytes(3000, 25), Repeat(7, 500)});
     }},
    {"Periodic",
     [] {
         // 7 and 251 share no factor, so the bytes take all 251 values before they repeat: 0, 7,
         // ... 245 at index 35, then 252 % 251 = 1 at index 36. Every match therefore lies a
         // multiple of 251 back.
         Bytes bytes(200000);
         for (size_t i = 0; i < bytes.size(); ++i)
             bytes[i] = static_cast<uint8_t>(i * 7 % 251);
         return bytes;
     }},
};

// Crosses every input with every plan: five inputs and three plans make 15 cases.
std::vector<PipelineCase> AllCases() {
    std::vector<PipelineCase> cases;
    for (const Input& input : kInputs)
        for (const Plan& plan : kPlans)
            cases.push_back({input, plan});
    return cases;
}

void PrintTo(const PipelineCase& c, std::ostream* os) {
    *os << c.input.name << "_" << c.plan.name;
}

class Pipeline : public ::testing::TestWithParam<PipelineCase> {};

TEST_P(Pipeline, HandsOutTheWordsOfOneScanAndEndsInItsState) {
    uint64_t redone = 0;
    EXPECT_EQ(FirstPipelineDifference(GetParam().input.make(), GetParam().plan.plan, &redone), "");
    // Only a plan without warm-up is required to redo positions. With a warm-up the fresh finders
    // may already agree with the single one, so a count of zero is as valid there as any other.
    if (GetParam().plan.plan.warmUp == 0) {
        EXPECT_GT(redone, 0u); // the states differed and were caught up
    }
}

INSTANTIATE_TEST_SUITE_P(Plans, Pipeline, ::testing::ValuesIn(AllCases()));

// A filter that only passes the encoder's reports on to `progress`.
struct Reporter {
    explicit Reporter(ProgressRecorder& progress)
        : filter(unused, &ProgressRecorder::Callback, &progress) {}
    // Declared before the filter, because members are constructed in this order and the filter's
    // constructor takes this file.
    CBlockMemFile unused{4096};
    CLHACompressFile filter;
};

struct Encoded {
    Bytes bits;
    ProgressLog progress;
};

// Encodes the data in memory and returns the finished bits with the progress log. Only the options
// differ between calls on the same data, so any difference in the result comes from them.
Encoded EncodeWith(const Bytes& data, const lha::EncodeOptions& options) {
    CBlockMemFile input(4096);
    Hold(input, data);
    CBlockMemFile output(4096);
    ProgressRecorder progress;
    {
        Reporter reporter(progress);
        CBitStream bits(output, false, 0);
        lha::Encode(input, static_cast<uint32_t>(data.size()), bits, reporter.filter, options);
        // Must come before the output's length is taken below, so that the last bits are part of
        // the comparison.
        bits.Finish();
    }
    Encoded encoded{Bytes(output.GetLength()), progress.log};
    output.SeekToBegin();
    output.Read(encoded.bits.data(), encoded.bits.size());
    return encoded;
}

TEST(PipelineEncoding, WritesTheBitsAndReportsOfASingleFinder) {
    const Bytes inputs[] = {Concat({Text(100000, 31), Repeat(0, 30000), Text(40000, 32)}),
                            Concat({RandomBytes(2 * kDicSize * 3, 33), Repeat(5, 300)})};
    for (const Bytes& data : inputs) {
        // The baseline: one worker and no warm-up. Both plans in the loop must reproduce its bits
        // and its reports.
        const Encoded single = EncodeWith(data, {1, 2 * kDicSize, 0});
        for (const lha::EncodeOptions options : {lha::EncodeOptions{2, 2 * kDicSize, 0},
                                                 lha::EncodeOptions{3, 4 * kDicSize, kDicSize}}) {
            const Encoded parallel = EncodeWith(data, options);
            // Compared as a plain condition, so that a mismatch does not print both buffers.
            EXPECT_TRUE(parallel.bits == single.bits);
            EXPECT_EQ(parallel.progress, single.progress);
        }
    }
}

TEST(PipelineEncoding, CancellingStopsTheWorkers) {
    const Bytes data = Text(200000, 34);
    CBlockMemFile input(4096);
    Hold(input, data);
    CBlockMemFile output(4096);
    ProgressRecorder progress;
    progress.cancelAt = 5;
    Reporter reporter(progress);
    CBitStream bits(output, false, 0);
    EXPECT_THROW(lha::Encode(input, static_cast<uint32_t>(data.size()), bits, reporter.filter,
                             {4, 2 * kDicSize, kDicSize}),
                 CUserException);
    // Exactly five entries: the report that cancelled was also the last one to reach the recorder.
    EXPECT_EQ(progress.log.size(), 5u);
}

} // namespace
