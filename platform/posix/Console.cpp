#include "platform/Console.h"

#include "platform/Path.h"

#include <unistd.h>

namespace platform {

bool IsTerminal(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return isatty(STDIN_FILENO) == 1;
    case StandardStream::output:
        return isatty(STDOUT_FILENO) == 1;
    case StandardStream::error:
        return isatty(STDERR_FILENO) == 1;
    }
    return false;
}

std::string MakeAbsolutePath(std::string_view path, std::string_view currentFolder) {
    if (path.empty())
        return {};
    std::string full;
    if (path.front() != kPathSeparator) {
        full = currentFolder;
        if (!full.ends_with(kPathSeparator))
            full += kPathSeparator;
    }
    full += path;
    while (full.size() > 1 && full.back() == kPathSeparator)
        full.pop_back();
    return full;
}

} // namespace platform
