#pragma once
// User texts by number, in English and Russian, one table per program.
//
// A program keeps its table as a constant array sorted by id in its own .cpp
// and hands it out through an accessor; adding a text means adding one line
// at its place in that array:
//
//     constexpr StringEntry kEntries[] = {
//         {122, "Unknown command line switch: %1!s!", "Неизвестный ключ ...: %1!s!"},
//         ...
//     };
//     static_assert(IsValidStringTable(kEntries));
//     const CStringTable& ZorvelStrings() {
//         static constexpr CStringTable table(kEntries);
//         return table;
//     }

#include "shell/MessageFormat.h"

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

enum class Language { English, Russian };

// Russian when the user's locale asks for it, English otherwise.
Language UserLanguage();

struct StringEntry {
    unsigned nId;
    std::string_view english; // UTF-8
    std::string_view russian; // UTF-8
};

// Ids strictly ascending (lookups search the table by halves) and both texts
// present in every entry.
constexpr bool IsValidStringTable(std::span<const StringEntry> entries) {
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].english.empty() || entries[i].russian.empty())
            return false;
        if (i > 0 && entries[i - 1].nId >= entries[i].nId)
            return false;
    }
    return true;
}

class CStringTable {
public:
    constexpr explicit CStringTable(std::span<const StringEntry> entries) : m_entries(entries) {}

    // An id that the table does not hold gives an empty text. The texts live
    // as long as the table's array, which is static.
    std::string_view Load(unsigned id, Language language) const;
    std::string_view Load(unsigned id) const { return Load(id, UserLanguage()); }

    std::span<const StringEntry> Entries() const { return m_entries; }

private:
    std::span<const StringEntry> m_entries;
};

// Loads a text in the user's language and fills its inserts.
std::string FormatString(const CStringTable& table, unsigned id,
                         std::initializer_list<CMessageArg> args);
