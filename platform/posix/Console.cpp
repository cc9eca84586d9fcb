#include "platform/Console.h"

#include "platform/Path.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

int Descriptor(StandardStream stream) {
    switch (stream) {
    case StandardStream::input:
        return STDIN_FILENO;
    case StandardStream::output:
        return STDOUT_FILENO;
    case StandardStream::error:
        return STDERR_FILENO;
    }
    return -1;
}

} // namespace

bool IsTerminal(StandardStream stream) {
    return isatty(Descriptor(stream)) == 1;
}

int TerminalColumns(StandardStream stream) {
    winsize size{};
    if (ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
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
