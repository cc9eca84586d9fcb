#pragma once
// The -lh5- encoding pass: greedy parse with a one-step lazy check.

#include "codec/BitStream.h"
#include "codec/LHAFile.h"

#include <cstdint>

namespace lha {

// How the matches of a long input are found; the output does not depend on it.
struct EncodeOptions {
    unsigned threads = 0;           // 0: one per processor; 1: no workers
    uint32_t partSize = 512u << 10; // input per worker task, a multiple of kDicSize
    uint32_t warmUp = 4 * 8192;     // positions a worker's finder runs before its part
};

// Encodes the `total` bytes that `data` holds from its position into `bits`
// (without the final padding), reporting (total, done) through `progress`.
void Encode(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress,
            const EncodeOptions& options = {});

} // namespace lha
