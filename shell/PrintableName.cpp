/*
 * Walks a name byte by byte, spelling control characters out as \xNN and copying the other bytes
 * unchanged.
 */
#include "shell/PrintableName.h"

namespace {

constexpr unsigned char kUtf8C1Lead = 0xC2; // U+0080 to U+009F are C2 80 to C2 9F

bool IsC1Continuation(unsigned char c) {
    return c >= 0x80 && c <= 0x9F;
}

void AppendEscaped(std::string& out, unsigned char c) {
    constexpr char kHex[] = "0123456789ABCDEF";
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 0x0F];
}

} // namespace

std::string PrintableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) {
            AppendEscaped(out, c);
        } else if (c == kUtf8C1Lead && i + 1 < name.size() &&
                   IsC1Continuation(static_cast<unsigned char>(name[i + 1]))) {
            // Both bytes are consumed here, ++i stepping over the second: C2 9B comes out as
            // \xC2\x9B, while C2 A9 fails the test and is copied as it is.
            AppendEscaped(out, c);
            AppendEscaped(out, static_cast<unsigned char>(name[++i]));
        } else {
            out += name[i];
        }
    }
    return out;
}
