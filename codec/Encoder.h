#pragma once
// The -lh5- encoding pass: greedy parse with a one-step lazy check.

#include "codec/BitStream.h"
#include "codec/LHAFile.h"

#include <cstdint>

namespace lha {

// Encodes the `total` bytes that `data` holds from its position into `bits`
// (without the final padding), reporting (total, done) through `progress`.
void Encode(CFile& data, uint32_t total, CBitStream& bits, const CLHAFile& progress);

} // namespace lha
