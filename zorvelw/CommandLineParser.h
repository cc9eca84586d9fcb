#pragma once
// A table-driven command-line parser for an option record. The record derives
// from CCommandLineParser<Record>; its handlers are its own member functions.

#include "common/StringTable.h"
#include "zorvelw/ZVException.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

template <class Options> class CCommandLineParser {
public:
    // A rejected command line; the message is ready to show.
    class CException : public CZVException {
    public:
        using CZVException::CZVException;
    };

    // Gets the position of its switch in the argument vector and the number
    // of arguments left, the switch included; returns how many arguments
    // after the switch it consumed, or throws CException.
    using Handler = int (Options::*)(int nIndex, int nLeft);

    struct SwitchEntry {
        std::string_view switchText;
        // 0: only the whole switch text is accepted; otherwise the least
        // number of leading characters of it that an argument must give.
        size_t nMinLength;
        Handler handler;
    };

protected:
    explicit CCommandLineParser(const CStringTable& strings) : m_pStrings(&strings) {}

    // argv[0] is the program name and is not parsed. The first switch that
    // no entry accepts raises messageId with the argument.
    void Parse(std::span<const std::string> argv, unsigned messageId,
               std::span<const SwitchEntry> table) {
        m_argv.assign(argv.begin(), argv.end());
        const int argc = static_cast<int>(m_argv.size());
        for (int index = 1; index < argc;) {
            const SwitchEntry* entry = FindEntry(table, m_argv[index]);
            if (entry == nullptr)
                RaiseError(messageId, m_argv[index]);
            index += 1 + (static_cast<Options*>(this)->*entry->handler)(index, argc - index);
        }
    }

    const std::string& Argument(int nIndex) const {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_argv.size())
            throw std::out_of_range("command line argument index");
        return m_argv[static_cast<size_t>(nIndex)];
    }

    // Loads the message by id and throws it with text as insert %1.
    [[noreturn]] void RaiseError(unsigned messageId, std::string_view text) const {
        throw CException(FormatString(*m_pStrings, messageId, {text}));
    }

private:
    static bool Accepts(const SwitchEntry& entry, std::string_view argument) {
        if (entry.nMinLength == 0)
            return argument == entry.switchText;
        return argument.size() >= entry.nMinLength && entry.switchText.starts_with(argument);
    }

    static const SwitchEntry* FindEntry(std::span<const SwitchEntry> table,
                                        std::string_view argument) {
        for (const SwitchEntry& entry : table) {
            if (Accepts(entry, argument))
                return &entry;
        }
        return nullptr;
    }

    const CStringTable* m_pStrings;
    std::vector<std::string> m_argv;
};
