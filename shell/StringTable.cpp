/*
 * Finds a text by id and language and fills its inserts through FormatMessageText.
 */
#include "shell/StringTable.h"

#include "platform/Process.h"

#include <algorithm>

Language UserLanguage() {
    return platform::UserPrefersRussian() ? Language::Russian : Language::English;
}

std::string_view CStringTable::Load(unsigned id, Language language) const {
    const auto entry = std::ranges::lower_bound(m_entries, id, {}, &StringEntry::nId);
    // The search gives the first id not below the wanted one: with ids 10 and 20, asking for 15
    // lands on 20.
    if (entry == m_entries.end() || entry->nId != id)
        return {};
    return language == Language::Russian ? entry->russian : entry->english;
}

std::string FormatString(const CStringTable& table, unsigned id,
                         std::initializer_list<CMessageArg> args) {
    return FormatMessageText(table.Load(id), args);
}
