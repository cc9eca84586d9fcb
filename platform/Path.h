#pragma once
// How full paths are put together on this system.

#include <string>
#include <string_view>

namespace platform {

// The separator between the components of full paths on disk. Relative
// paths stored in the product's own files always use '\', whatever the
// system; converting is the business of the code that writes them.
inline constexpr char kPathSeparator = '/';

// parent + separator + name.
inline std::string JoinPath(std::string_view parent, std::string_view name) {
    std::string path;
    path.reserve(parent.size() + 1 + name.size());
    path.append(parent);
    path += kPathSeparator;
    path.append(name);
    return path;
}

// The folder that holds the entry `path` names: "." for a bare name, the
// root for an entry of the root.
inline std::string FolderOf(std::string_view path) {
    const size_t last = path.rfind(kPathSeparator);
    if (last == std::string_view::npos)
        return ".";
    return std::string(path.substr(0, last == 0 ? 1 : last));
}

} // namespace platform
