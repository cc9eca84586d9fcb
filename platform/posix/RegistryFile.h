#pragma once
// The text store behind the POSIX registry: a registry export file parsed
// into a tree of keys for one root.

#include "platform/Registry.h"

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::regfile {

// The limits of the registry itself; deeper or longer keys make a section
// invalid, which also keeps the tree shallow enough to walk recursively.
inline constexpr size_t kMaxKeyDepth = 512;
inline constexpr size_t kMaxKeyNameLength = 255;

struct Key {
    std::string name;
    std::vector<std::unique_ptr<Key>> subKeys;
    std::vector<std::pair<std::string, RegistryValue>> values;

    const Key* FindSubKey(std::string_view subKeyName) const;
    const RegistryValue* FindValue(std::string_view valueName) const;
};

// Parses the text of an export file (UTF-8, or UTF-16LE with its byte-order
// mark as the registry editor writes it) and keeps the sections of `root`.
// Lines that do not parse are skipped; a text without the export header
// gives an empty root.
std::unique_ptr<Key> ParseExport(std::string_view text, RegistryRoot root);

// The key at `path` ('\' between names, "" for `root` itself), or null.
const Key* FindKey(const Key& root, std::string_view path);

} // namespace platform::regfile
