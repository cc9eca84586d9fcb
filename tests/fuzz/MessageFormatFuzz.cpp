// Any pattern must format without a crash or an out-of-bounds access,
// whatever mix of texts and numbers its inserts meet.
#include "shell/MessageFormat.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view pattern(reinterpret_cast<const char*>(data), size);
    const CMessageArg args[] = {"text",
                                -1,
                                "",
                                std::numeric_limits<int64_t>::min(),
                                "%1!s!",
                                std::numeric_limits<uint32_t>::max(),
                                "a longer text with 100%% in it",
                                0,
                                std::numeric_limits<int64_t>::max(),
                                "x",
                                12345,
                                "last"};
    const std::string text = FormatMessageText(pattern, args);
    // Every byte comes from the pattern or an argument; a result far beyond
    // both would mean a width or precision escaped its limit.
    if (text.size() > size * 1024 + 1024)
        __builtin_trap();
    return 0;
}
