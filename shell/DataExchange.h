#pragma once
// The framework's data exchange for the values a dialog checks: an integer
// field within a range, with the framework's prompt when it is not.

#include "shell/DialogControls.h"

#include <cstdint>
#include <optional>
#include <string_view>

// The integer a field holds: blanks around it, an optional sign and at least
// one digit, nothing else, within 32 bits.
std::optional<int32_t> ParseIntField(std::string_view text);

// Takes the integer of control `id`. A text that is no integer, or one
// outside `lowest` to `highest`, shows the framework's prompt, puts the
// focus on the control and gives nothing.
std::optional<int32_t> ExchangeIntInRange(IDialogControls& controls, int id, int32_t lowest,
                                          int32_t highest);
