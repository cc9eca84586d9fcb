/*
 * Resolves both paths with weakly_canonical, then compares them component by component, so that
 * /a/bc is not taken to lie below /a/b.
 */
#include "platform/Containment.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform {

std::optional<std::vector<std::string>> NamesBelow(const std::string& path,
                                                   const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path full = fs::weakly_canonical(path, error);
    if (error)
        return std::nullopt;
    const fs::path root = fs::weakly_canonical(folder, error);
    if (error)
        return std::nullopt;
    const auto [rootEnd, fullAt] =
        std::mismatch(root.begin(), root.end(), full.begin(), full.end());
    // With root /a/b, the path /a/x stops before the root's end and /a/b itself leaves no names,
    // while /a/b/c/d leaves c and d.
    if (rootEnd != root.end() || fullAt == full.end())
        return std::nullopt;
    std::vector<std::string> names;
    for (auto name = fullAt; name != full.end(); ++name)
        names.push_back(name->string());
    return names;
}

} // namespace platform
