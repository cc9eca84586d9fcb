// Matches found in parts on worker threads equal those of one finder running
// from the start, position by position, and the last part ends in that
// finder's state. The fuzzer's bytes are a recipe for a longer input (runs,
// copies from every distance, noise) and pick the plan.

#include "codec/MatchPipeline.h"
#include "tests/codec/PipelineCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using lha::kDicSize;
using lha::kMaxMatch;

// Each pair of recipe bytes adds one piece: noise, a run, or a copy of
// earlier bytes from a distance up to twice the dictionary.
std::vector<uint8_t> Cook(const uint8_t* data, size_t size, size_t minimum) {
    std::vector<uint8_t> bytes;
    uint32_t noise = 2463534242u;
    size_t i = 0;
    while (bytes.size() < minimum || (i + 1 < size && bytes.size() < 4 * minimum)) {
        const unsigned op = i + 1 < size ? data[i] : 0;
        const unsigned arg = i + 1 < size ? data[i + 1] : 0;
        i += 2;
        const size_t length = 1 + (op >> 2) * 8 + arg % 8;
        switch (op & 3) {
        case 0:
            for (size_t k = 0; k < length; ++k) {
                noise ^= noise << 13;
                noise ^= noise >> 17;
                noise ^= noise << 5;
                bytes.push_back(static_cast<uint8_t>(noise));
            }
            break;
        case 1:
            bytes.insert(bytes.end(), length * 4, static_cast<uint8_t>(arg));
            break;
        default: {
            const size_t distance = 1 + (arg * 67 + (op >> 2) * 1021) % (2 * kDicSize);
            for (size_t k = 0; k < length * 3; ++k)
                bytes.push_back(bytes.size() >= distance ? bytes[bytes.size() - distance]
                                                         : static_cast<uint8_t>(k));
        }
        }
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 4096)
        return 0;
    const lha::ScanPlan plan{2u + data[0] % 3, (1u + data[1] % 3) * kDicSize,
                             (data[1] / 3 % 3) * kDicSize};
    const std::vector<uint8_t> input = Cook(data + 2, size - 2, 2 * plan.partSize + kMaxMatch + 1);
    const std::string difference = FirstPipelineDifference(input, plan);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
