#pragma once
// Whether a path leads into a folder, with links and "." and ".." resolved.

#include <optional>
#include <string>
#include <vector>

namespace platform {

// The names that lead from `folder` down to what `path` names, when that lies
// below `folder` (links and "." or ".." components resolved as far as the
// entries exist); nothing when it lies elsewhere or is the folder itself.
std::optional<std::vector<std::string>> NamesBelow(const std::string& path,
                                                   const std::string& folder);

} // namespace platform
