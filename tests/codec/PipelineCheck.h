#pragma once
// Runs the threaded match search and one finder from the start over the same
// input and reports where they first disagree.

#include "codec/MatchPipeline.h"

#include <cstdint>
#include <string>
#include <vector>

// Compares the words of every position before the last kMaxMatch and the
// state both end in. Returns "" when they agree, else the first difference;
// `redone` receives the positions the pipeline found a second time.
std::string FirstPipelineDifference(const std::vector<uint8_t>& input, const lha::ScanPlan& plan,
                                    uint64_t* redone = nullptr);
