#pragma once
// Runs the codec's match finder and the reference finder side by side through
// the encoder's parse of one input and reports where they first disagree.

#include <cstdint>
#include <string>
#include <vector>

// Feeds both finders the encoder's window and parse (greedy with a one-step
// lazy check, matches cut to the input). Inside matches the codec's finder
// strides over runs of at most `stride` positions while the reference takes
// them one Delete and Insert at a time. Returns "" when both report the same
// match length and position after every step and stride, else the first
// difference.
std::string FirstFinderDifference(const std::vector<uint8_t>& data, unsigned stride);
