// The codec's match finder makes the same choices as the reference finder on
// any input, position by position and over whole runs; the fuzzer's first
// bytes pick the longest stride.

#include "tests/codec/MatchFinderLockstep.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const unsigned stride = size > 0 ? 1u + data[0] : 1u;
    const std::vector<uint8_t> input(data, data + size);
    const std::string difference = FirstFinderDifference(input, stride);
    if (!difference.empty()) {
        std::fprintf(stderr, "%s\n", difference.c_str());
        std::abort();
    }
    return 0;
}
