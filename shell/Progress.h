#pragma once
// Where a progress bar of a run stands.

#include <cstdint>

// The position within 0..range for `done` of `total`: what is done beyond
// the total counts as the total, and an empty total as finished work (the
// whole range), so a bar never runs past its end nor stays empty at it;
// `range` is not negative.
int32_t ScaleProgress(uint64_t done, uint64_t total, int32_t range);

// Sets `lastPosition` to `position`; true when that moved it, so that a run
// reports a bar only when it changes.
bool MoveProgress(int32_t& lastPosition, int32_t position);
