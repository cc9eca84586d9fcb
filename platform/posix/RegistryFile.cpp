/*
 * Turns the text of a registry export into a tree of keys and finds keys and values in it. The
 * text is decoded to UTF-8, joined into logical lines and read in order: a section line selects
 * the current key, and the value lines after it change that key until the next section. A line
 * that does not parse is dropped by itself, and later lines can replace or delete what earlier
 * ones stored. Building and searching compare names with the same ASCII case folding, so both
 * agree on which names are equal.
 */
#include "platform/posix/RegistryFile.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace platform::regfile {

namespace {

constexpr std::string_view kHeader5 = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";

// Only A to Z are folded, so the bytes of a UTF-8 sequence pass through unchanged and names that
// differ in the case of a non-ASCII letter stay different.
char FoldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// The lead byte tells the length and each further byte carries six bits: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// UTF-16LE after its byte-order mark; unpaired surrogates become U+FFFD.
std::string DecodeUtf16(std::string_view bytes) {
    std::string out;
    const auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    };
    // Starts behind the two-byte mark; an odd byte at the end is dropped, as a unit needs two.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        uint32_t codePoint = unit(i);
        if (codePoint >= 0xD800 && codePoint < 0xDC00 && i + 3 < bytes.size() &&
            unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            // A pair gives one code point: D83D DE00 is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step below keeps the second half from being read again as an unpaired one.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (codePoint >= 0xD800 && codePoint < 0xE000) {
            codePoint = 0xFFFD;
        }
        AppendUtf8(out, codePoint);
    }
    return out;
}

std::string DecodeText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE"))
        return DecodeUtf16(bytes);
    // Left in place, the mark would stand in front of the header and the comparison in Parse would
    // fail.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return std::string(bytes);
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Logical lines: a line that ends with '\' goes on in the next one, as the
// registry editor wraps long hex data.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    bool continues = false;
    while (!text.empty()) {
        // The last line may have no newline: npos is cut to the size, and the removal below is
        // limited in the same way.
        const auto end = std::min(text.find('\n'), text.size());
        const std::string_view line = Trim(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        if (continues)
            lines.back().append(line);
        else
            lines.emplace_back(line);
        // Tested on the trimmed line, so a backslash before "\r" or blanks counts too. `hex:01,\`
        // followed by an indented `02` becomes `hex:01,02`.
        continues = line.ends_with('\\');
        if (continues)
            lines.back().pop_back();
    }
    return lines;
}

// A quoted text at the start of `text` with \\ and \" escapes (any other
// escaped character stands for itself); `text` is left after the closing quote.
std::optional<std::string> TakeQuoted(std::string_view& text) {
    if (!text.starts_with('"'))
        return std::nullopt;
    std::string result;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') {
            text.remove_prefix(i + 1);
            return result;
        }
        // Stepping over the backslash keeps an escaped quote from ending the text: "C:\\Temp"
        // gives C:\Temp. Without a closing quote the result is null and `text` stays as it was.
        if (text[i] == '\\' && i + 1 < text.size())
            ++i;
        result += text[i];
    }
    return std::nullopt;
}

std::optional<RegistryValue> ParseDword(std::string_view digits) {
    // A ninth digit would push the first one out of the 32 bits. Fewer than eight are accepted and
    // read as if zeros stood in front.
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    uint32_t number = 0;
    for (const char c : digits) {
        const char lower = FoldCase(c);
        const bool digit = c >= '0' && c <= '9';
        if (!digit && !(lower >= 'a' && lower <= 'f'))
            return std::nullopt;
        number = number << 4 | static_cast<uint32_t>(digit ? c - '0' : lower - 'a' + 10);
    }
    // The number is stored as four bytes, lowest first, whatever the byte order of the machine: 1f
    // becomes 1F 00 00 00.
    RegistryValue value{RegistryType::dword, {}};
    for (int shift = 0; shift < 32; shift += 8)
        value.data += static_cast<char>((number >> shift) & 0xFF);
    return value;
}

// The data after "=": a quoted text, dword:hhhhhhhh or hex data of any kind.
std::optional<RegistryValue> ParseData(std::string_view data) {
    if (data.starts_with('"')) {
        auto text = TakeQuoted(data);
        // TakeQuoted has moved `data` behind the closing quote; anything but blanks there makes
        // the whole value invalid.
        if (!text || !Trim(data).empty())
            return std::nullopt;
        return RegistryValue{RegistryType::string, std::move(*text)};
    }
    if (StartsWithNoCase(data, "dword:"))
        return ParseDword(data.substr(6));
    // The bytes are not kept: the value can be found by its name, but its data is empty.
    if (StartsWithNoCase(data, "hex"))
        return RegistryValue{RegistryType::other, {}};
    return std::nullopt;
}

Key* FindNamed(const std::vector<std::unique_ptr<Key>>& keys, std::string_view name) {
    for (const auto& key : keys)
        if (EqualNoCase(key->name, name))
            return key.get();
    return nullptr;
}

// The root part of a section name, long or short form.
bool NamesRoot(std::string_view name, RegistryRoot root) {
    if (root == RegistryRoot::currentUser)
        return EqualNoCase(name, "HKEY_CURRENT_USER") || EqualNoCase(name, "HKCU");
    return EqualNoCase(name, "HKEY_LOCAL_MACHINE") || EqualNoCase(name, "HKLM");
}

// The result has at least one name, which OpenSection needs for front(). Empty names are kept, so
// "A\" gives "A" and "", for IsValidKeyName to reject. The views point into the text behind
// `path`.
std::vector<std::string_view> SplitKeyPath(std::string_view path) {
    std::vector<std::string_view> names;
    while (true) {
        const auto end = path.find('\\');
        names.push_back(path.substr(0, end));
        if (end == std::string_view::npos)
            return names;
        path.remove_prefix(end + 1);
    }
}

// The length counts UTF-8 bytes, so a name with non-ASCII letters reaches the limit with fewer
// characters.
bool IsValidKeyName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxKeyNameLength;
}

// Good for one Parse, which moves the tree out to the caller.
class Parser {
public:
    explicit Parser(RegistryRoot root) : m_rootName(root), m_root(std::make_unique<Key>()) {}

    std::unique_ptr<Key> Parse(std::string_view text) {
        const std::vector<std::string> lines = SplitLines(DecodeText(text));
        // Blank lines before the header are allowed, but the header itself must match exactly,
        // including its case.
        auto line = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return !l.empty(); });
        if (line == lines.end() || (*line != kHeader5 && *line != kHeader4))
            return std::move(m_root);
        for (++line; line != lines.end(); ++line)
            ParseLine(*line);
        return std::move(m_root);
    }

private:
    void ParseLine(std::string_view line) {
        if (line.starts_with('['))
            m_current = OpenSection(line);
        else if (m_current != nullptr && (line.starts_with('"') || line.starts_with('@')))
            ParseValueLine(line);
    }

    // The key of a section line, created on the way; null for a deletion, a
    // malformed line or another root, so that the section's values are skipped.
    Key* OpenSection(std::string_view line) {
        // The size is checked before line[1] is used, and this also rejects "[]".
        if (!line.ends_with(']') || line.size() < 3 || line[1] == '-')
            return nullptr;
        const std::vector<std::string_view> names = SplitKeyPath(line.substr(1, line.size() - 2));
        // All names are checked before the first key is created, so a rejected section leaves no
        // partial path in the tree. The extra one in the limit is the root's own name.
        if (!NamesRoot(names.front(), m_rootName) || names.size() > kMaxKeyDepth + 1 ||
            !std::all_of(names.begin() + 1, names.end(), IsValidKeyName))
            return nullptr;
        Key* key = m_root.get();
        for (auto name = names.begin() + 1; name != names.end(); ++name) {
            Key* subKey = FindNamed(key->subKeys, *name);
            if (subKey == nullptr) {
                // The spelling seen first stays: [HKCU\Software] and then [HKCU\SOFTWARE\Demo]
                // share one key named Software.
                key->subKeys.push_back(std::make_unique<Key>(Key{std::string(*name), {}, {}}));
                subKey = key->subKeys.back().get();
            }
            key = subKey;
        }
        return key;
    }

    void ParseValueLine(std::string_view line) {
        std::optional<std::string> name;
        if (line.starts_with('@')) {
            // The default value is stored under the empty name, the same entry that a quoted ""
            // would reach.
            name.emplace();
            line.remove_prefix(1);
        } else {
            name = TakeQuoted(line);
        }
        line = Trim(line);
        if (!name || !line.starts_with('='))
            return;
        const std::string_view data = Trim(line.substr(1));
        auto& values = m_current->values;
        const auto existing = std::find_if(values.begin(), values.end(), [&](const auto& v) {
            return EqualNoCase(v.first, *name);
        });
        // Only a bare dash deletes; a quoted "-" still has its quotes here and is stored as text.
        if (data == "-") {
            if (existing != values.end())
                values.erase(existing);
            return;
        }
        auto value = ParseData(data);
        if (!value)
            return;
        // The last line for a name wins, but the entry keeps its place and the spelling of its
        // first line.
        if (existing != values.end())
            existing->second = std::move(*value);
        else
            values.emplace_back(std::move(*name), std::move(*value));
    }

    RegistryRoot m_rootName;
    std::unique_ptr<Key> m_root;
    // Points into m_root without owning it; null before the first section and inside a skipped
    // one.
    Key* m_current = nullptr;
};

} // namespace

const Key* Key::FindSubKey(std::string_view subKeyName) const {
    return FindNamed(subKeys, subKeyName);
}

// The pointer leads into `values` and is valid only until that vector changes or the key is
// destroyed.
const RegistryValue* Key::FindValue(std::string_view valueName) const {
    for (const auto& entry : values)
        if (EqualNoCase(entry.first, valueName))
            return &entry.second;
    return nullptr;
}

std::unique_ptr<Key> ParseExport(std::string_view text, RegistryRoot root) {
    return Parser(root).Parse(text);
}

const Key* FindKey(const Key& root, std::string_view path) {
    // Without this case, "" would split into one empty name and give null.
    if (path.empty())
        return &root;
    const Key* key = &root;
    for (const std::string_view name : SplitKeyPath(path)) {
        key = IsValidKeyName(name) ? key->FindSubKey(name) : nullptr;
        if (key == nullptr)
            return nullptr;
    }
    return key;
}

} // namespace platform::regfile
