// Apart from Process.cpp so that the self-extracting module, which never
// hands over to another program, does not carry it.

#include "platform/Process.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

namespace platform {

OsError ReplaceProcess(const std::string& path, std::span<const std::string> arguments) {
    if (!path.starts_with('/'))
        return EINVAL;
    // execv checks the rest itself: a regular file this process may execute.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    return errno;
}

} // namespace platform
