#pragma once
// Message inserts in the manner of the Win32 message formatter with an
// argument array: "%1!s!", "%2!8ld!", "%1!08lx!", "%1" (same as "%1!s!") and
// "%%" for a literal percent sign. The printf-style conversion between the
// "!" marks applies to the numbered argument.
//
// Integers are formatted as a 32-bit Windows program formats them: without a
// length or with "l" the value is 32 bits wide, "h" makes it 16 bits and "ll"
// 64 bits, so "%1!08lx!" of -1 gives "ffffffff" on every system.
//
// A pattern is never an error: an insert that cannot be formatted (no closing
// "!", an unknown conversion, a width or precision of more than three digits,
// an insert number without an argument, a string argument for a number
// conversion or the other way round) and a "%" before any other character are
// copied to the result as they stand.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

// One argument of a message: a text or an integer. A text argument refers to
// the caller's characters, which must live until the formatting returns.
class CMessageArg {
public:
    CMessageArg(std::string_view text) : m_value(text) {}
    CMessageArg(const char* text) : m_value(std::string_view(text)) {}
    CMessageArg(const std::string& text) : m_value(std::string_view(text)) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) CMessageArg(T value) : m_value(static_cast<int64_t>(value)) {}

    const std::string_view* Text() const { return std::get_if<std::string_view>(&m_value); }
    const int64_t* Integer() const { return std::get_if<int64_t>(&m_value); }

private:
    std::variant<std::string_view, int64_t> m_value;
};

// Insert numbers count from 1: "%1" is args[0].
std::string FormatMessageText(std::string_view pattern, std::span<const CMessageArg> args);

inline std::string FormatMessageText(std::string_view pattern,
                                     std::initializer_list<CMessageArg> args) {
    return FormatMessageText(pattern, std::span<const CMessageArg>(args.begin(), args.size()));
}
