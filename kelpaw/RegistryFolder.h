#pragma once
// The target folder that a self-extracting diff takes from the registry.

#include <optional>
#include <string>

// Reads the string value named by a registry path: a four-character root
// ("HKCU" without regard to case for the current user's hive, any other four
// characters for the machine's), "\", the key path, "\", the value name (empty
// for the key's default value; without a second "\" the value lies in the
// root itself). Trailing separators ('\' and the native one, but for a lone
// root) are removed. Nothing when the path, key or value does not fit or the
// value is not a non-empty string.
std::optional<std::string> LookupRegistryFolder(const std::string& registryPath);
