/*
 * Decides from two environment values whether a display is named, and derives the help folders
 * from the executable's path.
 */
#include "shell/DisplayChoice.h"

#include "platform/Path.h"

namespace {

bool Named(const char* variable) {
    return variable != nullptr && *variable != '\0';
}

// Gives an empty path when there is no separator.
std::string_view ParentOf(std::string_view path) {
    const size_t slash = path.rfind(platform::kPathSeparator);
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

} // namespace

bool DisplayNamed(const char* display, const char* waylandDisplay) {
    return Named(display) || Named(waylandDisplay);
}

// For "/usr/bin/app" the folder is "/usr/bin" and its parent "/usr".
std::vector<std::string> HelpFolders(std::string_view executablePath) {
    const std::string_view folder = ParentOf(executablePath);
    return {platform::JoinPath(folder, "help"),
            platform::JoinPath(ParentOf(folder), "share/zorvel/help")};
}
