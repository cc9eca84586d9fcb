/*
 * Works on the standard streams' descriptors through direct system calls, with no buffering of its
 * own, and builds absolute paths from text alone.
 */
#include "platform/Console.h"

#include "platform/Path.h"

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/stat.h>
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
    // Only for values outside the enumeration; system calls refuse -1, so callers return false or
    // 0.
    return -1;
}

} // namespace

bool IsTerminal(StandardStream stream) {
    return isatty(Descriptor(stream)) == 1;
}

bool IsPipe(StandardStream stream) {
    struct stat info {};
    return fstat(Descriptor(stream), &info) == 0 && S_ISFIFO(info.st_mode);
}

int TerminalColumns(StandardStream stream) {
    winsize size{};
    if (ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool WriteStandard(StandardStream stream, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(Descriptor(stream), text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        // A write may take only part of the text: after 3 of 5 bytes the loop goes on with the
        // last 2.
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Reads single bytes so that input after the newline stays for the next reader. An empty line
// gives true; end of input or an error gives false only before any byte.
bool ReadStandardLine(std::string& line) {
    line.clear();
    bool readAny = false;
    for (;;) {
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return readAny;
        readAny = true;
        if (c == '\n')
            return true;
        line += c;
    }
}

// Dots stay unresolved: a/../b/ in /home gives /home/a/../b, while / alone keeps its separator.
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
