/*
 * Reads integers from dialog fields. ExchangeIntInRange takes the control's text, has
 * ParseIntField convert it, and either returns the value or prompts and moves the focus back.
 */
#include "shell/DataExchange.h"

#include "shell/FrameStrings.h"

#include <charconv>

namespace {

std::string_view TrimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<int32_t> ParseIntField(std::string_view text) {
    text = TrimBlanks(text);
    // std::from_chars takes a minus sign but no plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Conversion must reach the end of the text: "12a" stops at the "a" and is refused, as is
    // 3000000000, which overflows 32 bits.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<int32_t> ExchangeIntInRange(IDialogControls& controls, int id, int32_t lowest,
                                          int32_t highest) {
    const std::optional<int32_t> value = ParseIntField(controls.ControlText(id));
    if (value && *value >= lowest && *value <= highest)
        return value;
    // With limits 1 to 500, "700" gets the range prompt and "abc" the plain integer prompt.
    controls.MessageBox(
        value ? FormatString(FrameStrings(), IDS_FRAME_PARSE_INT_RANGE, {lowest, highest})
              : std::string(FrameStrings().Load(IDS_FRAME_PARSE_INT)),
        BoxIcon::warning);
    controls.FocusControl(id);
    return std::nullopt;
}
