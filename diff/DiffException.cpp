/*
 * Turns the reason and path of a refusal into the one-sentence message that what() returns, and
 * keeps both for callers that need the bare values.
 */
#include "diff/DiffException.h"

#include <utility>

namespace {

std::string Describe(CDiffLimitException::Reason reason, const std::string& path) {
    switch (reason) {
    case CDiffLimitException::nameWithSeparator:
        return "The name of \"" + path + "\" contains \"\\\", which a diff cannot store.";
    case CDiffLimitException::namesEqualNoCase:
        return "The folder \"" + path +
               "\" holds two names that differ only in letter case, which a diff cannot tell "
               "apart.";
    case CDiffLimitException::fileTooLarge:
        return "The file \"" + path + "\" is 2 GiB or larger, too large for a diff.";
    case CDiffLimitException::bodyTooLarge:
        return path.empty()
                   ? std::string("The diff would reach 2 GiB, too large for a diff.")
                   : "The diff would reach 2 GiB at \"" + path + "\", too large for a diff.";
    case CDiffLimitException::pathTooLong:
        return "The relative path of \"" + path + "\" is too long for a diff.";
    case CDiffLimitException::fileChanged:
        return "The file \"" + path + "\" changed while the diff was being made.";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return path;
}

} // namespace

// The base is initialised before the members, so Describe has read the path by the time it is
// moved into m_strPath.
CDiffLimitException::CDiffLimitException(Reason reason, std::string path)
    : std::runtime_error(Describe(reason, path)), m_reason(reason), m_strPath(std::move(path)) {}
