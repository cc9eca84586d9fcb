#pragma once
// Sets the locale variables that choose the language of the user texts for
// the life of one test and puts the old values back afterwards.

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

class LocaleGuard {
public:
    // Values for LC_ALL, LC_MESSAGES and LANG; nullptr leaves a variable unset.
    LocaleGuard(const char* lcAll, const char* lcMessages, const char* lang) {
        const std::array<const char*, 3> values = {lcAll, lcMessages, lang};
        for (size_t i = 0; i < kNames.size(); ++i) {
            if (const char* old = std::getenv(kNames[i]))
                m_saved[i] = old;
            Set(kNames[i], values[i]);
        }
    }
    explicit LocaleGuard(const char* lang) : LocaleGuard(nullptr, nullptr, lang) {}
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
    ~LocaleGuard() {
        for (size_t i = 0; i < kNames.size(); ++i)
            Set(kNames[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }

private:
    static void Set(const char* name, const char* value) {
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }

    static constexpr std::array<const char*, 3> kNames = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::array<std::optional<std::string>, 3> m_saved;
};
