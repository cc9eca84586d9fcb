#pragma once
// A table-driven command-line parser for an option record. The record derives
// from CCommandLineParser<Record>; its handlers are member functions, its own
// or the flag and text handlers below.

#include "shell/StringTable.h"
#include "shell/ZVException.h"

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The messages of a program's string table that refuse a command line; each
// takes the switch concerned as insert %1.
struct CCommandLineMessages {
    unsigned nUnknownSwitch;
    unsigned nDuplicateSwitch;
    unsigned nTooFewArguments;
    unsigned nInvalidArgument;
    // 0 where the program has no switches that exclude each other.
    unsigned nIncompatibleSwitch;
};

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
    CCommandLineParser(const CStringTable& strings, const CCommandLineMessages& messages)
        : m_pStrings(&strings), m_messages(messages) {}

    // argv[0] is the program name and is not parsed. The first switch that
    // no entry accepts is refused as unknown. With an `operand` handler, an
    // argument that does not begin with "-" (and every one after "--") goes
    // to it instead; it consumes nothing after its own argument.
    void Parse(std::span<const std::string> argv, std::span<const SwitchEntry> table,
               Handler operand = nullptr) {
        m_argv.assign(argv.begin(), argv.end());
        const int argc = static_cast<int>(m_argv.size());
        bool switchesEnded = false;
        for (int index = 1; index < argc;) {
            Options& options = *static_cast<Options*>(this);
            const std::string& argument = m_argv[index];
            if (operand != nullptr && !switchesEnded && argument == "--") {
                switchesEnded = true;
                ++index;
                continue;
            }
            if (operand != nullptr && (switchesEnded || !argument.starts_with('-'))) {
                (options.*operand)(index, argc - index);
                ++index;
                continue;
            }
            const SwitchEntry* entry = FindEntry(table, argument);
            if (entry == nullptr)
                RaiseError(m_messages.nUnknownSwitch, argument);
            index += 1 + (options.*entry->handler)(index, argc - index);
        }
    }

    // A switch without a value: refused when given twice.
    template <bool Options::*Flag> int OnFlag(int nIndex, int) {
        bool& flag = static_cast<Options*>(this)->*Flag;
        if (flag)
            RaiseError(m_messages.nDuplicateSwitch, Argument(nIndex));
        flag = true;
        return 0;
    }

    // A switch with a text after it: refused when given twice, without the
    // text, or with an empty one.
    template <std::string Options::*Text> int OnText(int nIndex, int nLeft) {
        std::string& text = static_cast<Options*>(this)->*Text;
        if (!text.empty())
            RaiseError(m_messages.nDuplicateSwitch, Argument(nIndex));
        text = Value(nIndex, nLeft);
        if (text.empty())
            RaiseError(m_messages.nInvalidArgument, Argument(nIndex));
        return 1;
    }

    // The argument after the switch; "too few arguments" when there is none.
    const std::string& Value(int nIndex, int nLeft) const {
        if (nLeft < 2)
            RaiseError(m_messages.nTooFewArguments, Argument(nIndex));
        return Argument(nIndex + 1);
    }

    // One of two switches that exclude each other: refused twice and after
    // the other one.
    void SetExclusive(bool& requested, bool other, int nIndex) const {
        if (requested)
            RaiseError(m_messages.nDuplicateSwitch, Argument(nIndex));
        if (other)
            RaiseError(m_messages.nIncompatibleSwitch, Argument(nIndex));
        requested = true;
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
    CCommandLineMessages m_messages;
    std::vector<std::string> m_argv;
};
