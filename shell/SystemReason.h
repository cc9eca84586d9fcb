#pragma once
// Why the system refused something, for the line that follows a failure
// message: the path it concerns and the system's own reason, in the user's
// language. The English text is the system's; the Russian one names the kind
// of failure and keeps the system's text after it, so nothing is lost.

#include "platform/FileIo.h"
#include "shell/StringTable.h"

#include <exception>
#include <string>

class CReplacingFile;

// The system's reason for `error`, in `language`.
std::string SystemReason(platform::OsError error, Language language);
std::string SystemReason(platform::OsError error);

// "path: reason", the path made printable (it may come from outside input).
std::string PathAndReason(const std::string& path, platform::OsError error);

// Why the entry at `path` cannot be reached, when the system says so ("path:
// reason"); empty when it can (it may still be of the wrong kind).
std::string UnreachableReason(const std::string& path);

// The line for a failure caught as an exception: the path and the system's
// reason of a file error that has them, else the exception's own text.
std::string FailureReason(const std::exception& error);
// The same for a failure while `output` was written: its temporary goes by
// the final name, the one the user knows.
std::string FailureReason(const std::exception& error, const CReplacingFile& output);
