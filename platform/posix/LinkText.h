#pragma once
// Reading the text of a symbolic link, whatever its length.

#include "platform/FileIo.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace platform::posix {

// No system stores longer link texts; a link that seems to is refused.
inline constexpr size_t kLongestLinkText = size_t{1} << 16;

// The text of the link `name` in the folder `folderFd` (or AT_FDCWD).
inline OsError ReadLinkAt(int folderFd, const char* name, std::string& text) {
    // Link texts are short; the buffer grows only for one that fills it.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(folderFd, name, buffer.data(), buffer.size());
        if (length < 0)
            return errno;
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            text = std::move(buffer);
            return 0;
        }
        if (buffer.size() >= kLongestLinkText)
            return ENAMETOOLONG;
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform::posix
