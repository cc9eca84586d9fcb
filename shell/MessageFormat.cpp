#include "shell/MessageFormat.h"

#include <cstdio>
#include <optional>

namespace {

// The part of an insert between its "!" marks, taken apart.
struct InsertSpec {
    std::string_view flags;
    std::string_view width;
    std::string_view precision; // digits after the ".", empty when there is no "."
    bool hasPrecision = false;
    int bits = 32; // 16 for "h", 64 for "ll"
    char conversion = 's';
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

// Takes the longest run of characters that satisfy the predicate.
template <class Predicate> std::string_view TakeWhile(std::string_view& text, Predicate accept) {
    size_t length = 0;
    while (length < text.size() && accept(text[length]))
        ++length;
    const std::string_view taken = text.substr(0, length);
    text.remove_prefix(length);
    return taken;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Widths and precisions are limited so that a slip in a pattern cannot ask
// for a huge text.
constexpr size_t kMaxNumberDigits = 3;

std::optional<InsertSpec> ParseSpec(std::string_view text) {
    InsertSpec spec;
    spec.flags = TakeWhile(text, [](char c) { return IsOneOf(c, "-+ 0#"); });
    spec.width = TakeWhile(text, IsDigit);
    if (TakePrefix(text, ".")) {
        spec.hasPrecision = true;
        spec.precision = TakeWhile(text, IsDigit);
    }
    if (spec.width.size() > kMaxNumberDigits || spec.precision.size() > kMaxNumberDigits)
        return std::nullopt;
    if (TakePrefix(text, "ll"))
        spec.bits = 64;
    else if (TakePrefix(text, "h"))
        spec.bits = 16;
    else
        TakePrefix(text, "l");
    if (text.size() != 1 || !IsOneOf(text[0], "diuxXos"))
        return std::nullopt;
    spec.conversion = text[0];
    return spec;
}

std::string PrintfFormat(const InsertSpec& spec, std::string_view length) {
    std::string format = "%";
    format += spec.flags;
    format += spec.width;
    if (spec.hasPrecision) {
        format += '.';
        format += spec.precision;
    }
    format += length;
    format += spec.conversion;
    return format;
}

template <class T> std::string Printf(const std::string& format, T value) {
    const int length = std::snprintf(nullptr, 0, format.c_str(), value);
    if (length <= 0)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, format.c_str(), value);
    return text;
}

// Cuts the value to the width a 32-bit Windows program gives it.
long long SignedValue(int64_t value, int bits) {
    if (bits == 16)
        return static_cast<int16_t>(value);
    if (bits == 32)
        return static_cast<int32_t>(value);
    return value;
}

unsigned long long UnsignedValue(int64_t value, int bits) {
    if (bits == 16)
        return static_cast<uint16_t>(value);
    if (bits == 32)
        return static_cast<uint32_t>(value);
    return static_cast<uint64_t>(value);
}

std::optional<std::string> FormatArg(const InsertSpec& spec, const CMessageArg& arg) {
    if (spec.conversion == 's') {
        const std::string_view* text = arg.Text();
        if (text == nullptr)
            return std::nullopt;
        return Printf(PrintfFormat(spec, ""), std::string(*text).c_str());
    }
    const int64_t* integer = arg.Integer();
    if (integer == nullptr)
        return std::nullopt;
    const std::string format = PrintfFormat(spec, "ll");
    if (spec.conversion == 'd' || spec.conversion == 'i')
        return Printf(format, SignedValue(*integer, spec.bits));
    return Printf(format, UnsignedValue(*integer, spec.bits));
}

// Formats the insert that starts at the "%" at the front of rest and removes
// it from rest; gives nothing (and leaves rest alone) when it is malformed.
std::optional<std::string> TakeInsert(std::string_view& rest, std::span<const CMessageArg> args) {
    // Insert numbers have one or two digits, "%12" is insert 12; "%0" is none.
    size_t index = 0;
    size_t digits = 0;
    while (digits < 2 && digits + 1 < rest.size() && IsDigit(rest[digits + 1])) {
        index = index * 10 + static_cast<size_t>(rest[digits + 1] - '0');
        ++digits;
    }
    if (digits == 0 || rest[1] == '0' || index > args.size())
        return std::nullopt;
    std::string_view text = rest.substr(1 + digits);

    std::optional<InsertSpec> spec = InsertSpec{};
    if (text.starts_with('!')) {
        const size_t close = text.find('!', 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        spec = ParseSpec(text.substr(1, close - 1));
        text.remove_prefix(close + 1);
    }
    if (!spec)
        return std::nullopt;
    std::optional<std::string> formatted = FormatArg(*spec, args[index - 1]);
    if (formatted)
        rest = text;
    return formatted;
}

} // namespace

std::string FormatMessageText(std::string_view pattern, std::span<const CMessageArg> args) {
    std::string result;
    std::string_view rest = pattern;
    while (!rest.empty()) {
        const size_t percent = rest.find('%');
        result += rest.substr(0, percent);
        if (percent == std::string_view::npos)
            break;
        rest.remove_prefix(percent);
        if (rest.starts_with("%%")) {
            result += '%';
            rest.remove_prefix(2);
        } else if (std::optional<std::string> insert = TakeInsert(rest, args)) {
            result += *insert;
        } else {
            result += '%';
            rest.remove_prefix(1);
        }
    }
    return result;
}
