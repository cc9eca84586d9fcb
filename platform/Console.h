#pragma once
// What the front ends ask of the system: whether a standard stream is a
// terminal, writing to and reading from the standard streams, and how a path
// typed on a command line or in a dialog's field becomes a full path.

#include <string>
#include <string_view>

namespace platform {

enum class StandardStream { input, output, error };

// True when the stream is connected to a terminal (not a file or a pipe).
bool IsTerminal(StandardStream stream);

// True when the stream is a pipe (or a named pipe): some program reads what
// is written as it comes, as a pager or a script does.
bool IsPipe(StandardStream stream);

// The width of the terminal that the stream is connected to, in columns, as
// it is now (a window may be resized at any time); 0 when the stream is not
// a terminal or the terminal does not tell.
int TerminalColumns(StandardStream stream);

// Writes all of `text` to the stream (output or error). False when the
// stream refuses it (closed, a reader that went away, a full disk): the
// programs' output is not worth breaking off a run for, so callers may
// ignore it.
bool WriteStandard(StandardStream stream, std::string_view text);

// Reads one line from standard input into `line`, without its line end.
// Reads no further than the line end, so that what follows stays for the
// next reader. False at the end of the input when nothing was read.
bool ReadStandardLine(std::string& line);

// `path` made absolute against `currentFolder` (a full path), without the
// trailing separators that shells add when they complete a folder name; the
// root itself stays the root. Nothing else is changed: "." and ".." stay for
// the file system to resolve. An empty path stays empty.
std::string MakeAbsolutePath(std::string_view path, std::string_view currentFolder);

} // namespace platform
