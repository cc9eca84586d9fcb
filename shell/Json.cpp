/*
 * Builds JSON text by appending to strings, without a document tree. Each Add method of
 * CJsonObject writes the key through AddKey and then its value, returning the object so that calls
 * can be chained. JsonString escapes keys and texts and replaces malformed UTF-8, so its result is
 * well-formed whatever bytes come in.
 */
#include "shell/Json.h"

#include <cstdio>

namespace {

constexpr int kShapeVersion = 1;
// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed UTF-8 sequence at `text[at]`, or 0.
size_t Utf8SequenceLength(std::string_view text, size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t lowest = 0;
    // 0xC0 and 0xC1 could only start overlong forms, so two-byte leads begin at 0xC2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // The shift leaves the lead's payload bits: for C3 A9 the mask is 0x1F, giving 3, and the next
    // byte makes it 0xE9.
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // Refuses overlong forms, such as E0 80 80, which decodes to 0, below the 0x800 that three
    // bytes require.
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

} // namespace

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c >= 0x80) {
            const size_t length = Utf8SequenceLength(text, at);
            json += length == 0 ? kReplacement : text.substr(at, length);
            // After a bad byte only that byte is skipped, so a valid character right behind it
            // survives.
            at += length == 0 ? 1 : length;
            continue;
        }
        if (c == '"' || c == '\\') {
            json += '\\';
            json += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            json += escaped;
        } else {
            json += static_cast<char>(c);
        }
        ++at;
    }
    return json + '"';
}

std::string JsonArray(std::span<const std::string> elements) {
    std::string json = "[";
    for (size_t i = 0; i < elements.size(); ++i)
        json += (i == 0 ? "" : ",") + elements[i];
    return json + ']';
}

void CJsonObject::AddKey(std::string_view key) {
    // The comma goes before every member but the first. Keys are not compared, so adding one twice
    // writes it twice.
    if (!m_strMembers.empty())
        m_strMembers += ',';
    m_strMembers += JsonString(key) + ':';
}

CJsonObject& CJsonObject::AddText(std::string_view key, std::string_view text) {
    AddKey(key);
    m_strMembers += JsonString(text);
    return *this;
}

CJsonObject& CJsonObject::AddNumber(std::string_view key, int64_t number) {
    AddKey(key);
    m_strMembers += std::to_string(number);
    return *this;
}

CJsonObject& CJsonObject::AddBool(std::string_view key, bool value) {
    AddKey(key);
    m_strMembers += value ? "true" : "false";
    return *this;
}

CJsonObject& CJsonObject::AddJson(std::string_view key, std::string_view json) {
    AddKey(key);
    // Inserted unescaped, so the caller must pass complete JSON, such as a JsonArray result.
    m_strMembers += json;
    return *this;
}

CJsonObject JsonShape(std::string_view shape) {
    CJsonObject object;
    object.AddText("format", "zorvel-" + std::string(shape)).AddNumber("version", kShapeVersion);
    return object;
}
