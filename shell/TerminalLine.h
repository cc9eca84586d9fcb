#pragma once
// The bar that the progress line draws.

#include <string>
#include <string_view>

// "[##......]": `width` cells, filled in proportion to `position` within
// 0..range (clamped to it); range must be positive.
std::string ProgressBar(int position, int range, int width);
