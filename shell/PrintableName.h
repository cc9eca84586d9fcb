#pragma once
// Names from a diff, an image or a folder are outside input: printed raw, a
// name holding escape sequences could drive the terminal (move the cursor,
// retitle the window, hide lines) or forge lines of a log.

#include <string>
#include <string_view>

// `name` with every control character (C0, DEL and, as UTF-8, C1) written as
// \xNN, one escape per byte; everything else, other UTF-8 included, as it is.
std::string PrintableName(std::string_view name);
