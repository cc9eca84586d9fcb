#pragma once
// The diff maker's refusal to write a diff that could not rebuild the new
// version: the data does not fit the diff format, or a POSIX name cannot be
// told apart from another in it, or a file changed after the folder scan so
// that its record would not match its data. The run stops and reports the message.

#include <stdexcept>
#include <string>

class CDiffLimitException : public std::runtime_error {
public:
    enum Reason {
        nameWithSeparator, // a name holds the separator "\" of relative paths
        namesEqualNoCase,  // two names of one folder differ only in letter case
        fileTooLarge,      // a version of a file has 2 GiB or more
        bodyTooLarge,      // the diff body would reach 2 GiB
        pathTooLong,       // a relative path does not fit an item record
        fileChanged,       // a version of a file changed after the folder scan
    };

    // `path` is the full path (native separators) of the entry concerned.
    CDiffLimitException(Reason reason, std::string path);

    Reason m_reason;
    std::string m_strPath;
};
