#pragma once
// A program started on a desktop hands its command line over to its window
// program, which lives beside it: the programs a terminal starts link no
// toolkit, so they start fast and small and run where none is installed.
// The self-extracting module never hands over: nothing lies beside it.

#include <span>
#include <string>
#include <string_view>

// Whether a command line (argv, the program name first) started on a
// desktop asks for what only the terminal answers. `outputRead`: someone at
// a terminal or a script reads what the program prints (its output is a
// terminal or a pipe, or its errors go to a terminal).
using StaysInTerminal = bool (*)(std::span<const std::string> argv, bool outputRead);

struct WindowHandOver {
    std::string_view program;       // the program's name, for its message
    std::string_view windowProgram; // the file name of its window program
    StaysInTerminal staysInTerminal;
};

// Whether a program started with `argv` and these display variables opens
// its window: a display is named, and the command line asks for nothing
// that only the terminal answers. The window programs decide by the same
// rule, so that one started directly answers such a command line in the
// terminal too.
bool OpensWindow(std::span<const std::string> argv, const char* display, const char* waylandDisplay,
                 bool outputRead, const WindowHandOver& handOver);

// The same for this process: its environment and its standard streams.
bool OpensWindow(std::span<const std::string> argv, const WindowHandOver& handOver);

// The whole of main() for a program with a window program: on a desktop it
// becomes the window program found beside its own executable (never one on
// PATH), with the same arguments; otherwise, or when that program cannot be
// started (which it says in one line), it runs `consoleMain`.
int HandOverOrRunInTerminal(int argc, char** argv, const WindowHandOver& handOver,
                            int (*consoleMain)(int, char**));
