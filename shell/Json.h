#pragma once
// The machine-readable output of the console programs: JSON objects built
// member by member, each output a shape named by "format" and versioned by
// "version", so that a script can tell what it reads.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// `text` as a JSON string, quotes included. Control characters, the quote and
// the backslash are escaped; bytes that are not UTF-8 (a name as the file
// system gave it) become U+FFFD, since a JSON text must be UTF-8.
std::string JsonString(std::string_view text);

// `elements`, each already JSON, as an array.
std::string JsonArray(std::span<const std::string> elements);

class CJsonObject {
public:
    CJsonObject& AddText(std::string_view key, std::string_view text);
    CJsonObject& AddNumber(std::string_view key, int64_t number);
    CJsonObject& AddBool(std::string_view key, bool value);
    // A member whose value is already JSON (an array, an object).
    CJsonObject& AddJson(std::string_view key, std::string_view json);

    std::string Text() const { return "{" + m_strMembers + "}"; }

private:
    void AddKey(std::string_view key);

    std::string m_strMembers;
};

// The first members of every shape: {"format": "zorvel-<shape>", "version": 1}.
CJsonObject JsonShape(std::string_view shape);
