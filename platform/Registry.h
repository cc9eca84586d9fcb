#pragma once
// Read-only access to the registry: two roots (the current user's and the
// machine's), keys below them and named values in the keys. Key and value
// names are compared without regard to (ASCII) case; the empty value name is
// the key's default value.
//
// POSIX backend: each root is one text file in the registry export format
// ("Windows Registry Editor Version 5.00", [HKEY_CURRENT_USER\Key\Sub],
// "Name"="text", @="default", with \\ and \" escapes). The current user's
// file is $ZORVEL_REGISTRY_HKCU, else $XDG_CONFIG_HOME/zorvel/hkcu.reg, else
// ~/.config/zorvel/hkcu.reg; the machine's file is $ZORVEL_REGISTRY_HKLM,
// else /etc/zorvel/hklm.reg. A missing or unreadable file is an empty root.

#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class RegistryRoot { currentUser, localMachine };

enum class RegistryType {
    string, // REG_SZ
    dword,  // REG_DWORD; data holds the value's four bytes, least significant first
    other,  // binary, expandable and multi-strings: data is not decoded
};

struct RegistryValue {
    RegistryType type = RegistryType::other;
    std::string data;
};

// A key opened for reading. Opening reads the root's store once; later
// changes to it are not seen through this key.
class RegistryKey {
public:
    RegistryKey();
    RegistryKey(RegistryKey&&) noexcept;
    RegistryKey& operator=(RegistryKey&&) noexcept;
    ~RegistryKey();

    // `path` names the key below the root, names separated by '\'; the empty
    // path is the root itself. False when the key does not exist.
    bool Open(RegistryRoot root, const std::string& path);
    bool IsOpen() const;

    // False when the key has no such value (or is not open).
    bool QueryValue(const std::string& name, RegistryValue& value) const;

    // Sub-keys and value names in the store's order (the default value
    // shows as an empty name).
    std::vector<std::string> SubKeyNames() const;
    std::vector<std::string> ValueNames() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
