/*
 * Finds a folder by way of a registry path held in one string. LookupRegistryFolder splits the
 * text into root, key path and value name, reads the value, and cuts it at the first zero and then
 * at its trailing separators. Each step that fails ends in an empty optional, so the caller cannot
 * tell a malformed path from a missing value.
 */
#include "kelpaw/RegistryFolder.h"

#include "platform/Path.h"
#include "platform/Registry.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr size_t kRootLength = 4;

// Setting bit 0x20 turns an ASCII capital into its small letter ('H' 0x48 becomes 'h' 0x68) and
// leaves small letters as they are. The four-iterator form of equal also compares the lengths.
bool IsCurrentUserRoot(std::string_view root) {
    constexpr std::string_view kCurrentUser = "hkcu";
    return std::equal(root.begin(), root.end(), kCurrentUser.begin(), kCurrentUser.end(),
                      [](char c, char lower) { return (c | 0x20) == lower; });
}

// The folder without trailing separators; a path made of separators only
// keeps its leading native one (the root) or becomes empty.
std::string WithoutTrailingSeparators(std::string folder) {
    const auto last = folder.find_last_not_of(std::string{'\\', platform::kPathSeparator});
    if (last != std::string::npos)
        folder.erase(last + 1);
    else
        folder = folder.starts_with(platform::kPathSeparator)
                     ? std::string{platform::kPathSeparator}
                     : std::string();
    return folder;
}

} // namespace

std::optional<std::string> LookupRegistryFolder(const std::string& registryPath) {
    // The first backslash must stand at index 4. This also guarantees at least five characters, so
    // the substr calls below start within the string.
    if (registryPath.find('\\') != kRootLength)
        return std::nullopt;
    const auto root = IsCurrentUserRoot(std::string_view(registryPath).substr(0, kRootLength))
                          ? platform::RegistryRoot::currentUser
                          : platform::RegistryRoot::localMachine;
    const std::string rest = registryPath.substr(kRootLength + 1);
    // Splits at the last backslash: "HKCU\Software\Game\Path" gives the key "Software\Game" and
    // the value "Path", while "HKCU\Path" gives an empty key path and the value "Path".
    const size_t lastSeparator = rest.rfind('\\');
    const std::string keyPath =
        lastSeparator == std::string::npos ? "" : rest.substr(0, lastSeparator);
    const std::string valueName =
        lastSeparator == std::string::npos ? rest : rest.substr(lastSeparator + 1);

    platform::RegistryKey key;
    platform::RegistryValue value;
    // The order matters: the value is queried only on an opened key, and its type is looked at
    // only after the query has filled it.
    if (!key.Open(root, keyPath) || !key.QueryValue(valueName, value) ||
        value.type != platform::RegistryType::string)
        return std::nullopt;
    // The value is a zero-terminated text: anything after a zero is not part of it.
    std::string folder = WithoutTrailingSeparators(value.data.substr(0, value.data.find('\0')));
    // Reached with an empty value, and also with one made of backslashes alone where the native
    // separator is a different character.
    if (folder.empty())
        return std::nullopt;
    return folder;
}
