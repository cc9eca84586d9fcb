#pragma once
// Names for temporary files that nobody else has taken: the prefix, random
// hexadecimal digits and ".tmp", tried until one can be created.

#include "platform/FileIo.h"

#include <functional>
#include <string>

namespace platform {

// Calls `create` with one new name after another until it succeeds (then
// `name` tells which) or fails with anything but an alreadyExists error;
// that error, or the last one after many taken names, is returned.
OsError CreateUniquelyNamed(const std::string& prefix,
                            const std::function<OsError(const std::string&)>& create,
                            std::string& name);

} // namespace platform
