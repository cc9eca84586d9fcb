/*
 * Turns work done into a bar position and tells when that position changes.
 */
#include "shell/Progress.h"

#include <algorithm>
#include <limits>

int32_t ScaleProgress(uint64_t done, uint64_t total, int32_t range) {
    if (total == 0)
        return range;
    done = std::min(done, total);
    // Halving both keeps the product in 64 bits and costs a bar nothing.
    const uint64_t factor = static_cast<uint64_t>(range);
    // The product is largest when done equals total, so bounding total is enough; done is halved
    // with it to keep the ratio.
    while (factor != 0 && total > std::numeric_limits<uint64_t>::max() / factor) {
        total >>= 1;
        done >>= 1;
    }
    return static_cast<int32_t>(done * factor / total);
}

bool MoveProgress(int32_t& lastPosition, int32_t position) {
    if (position == lastPosition)
        return false;
    lastPosition = position;
    return true;
}
