#pragma once
// The terminal patcher started on a desktop hands its command line over to
// its window program, which lives beside it. The self-extracting module never
// does: nothing lies beside it, and it must run where no toolkit is installed.

#include <span>
#include <string>
#include <string_view>

// Whether KelpaW started with `argv` (program name first) and these display
// variables opens its window: a display is named, and the command line can
// be read and asks for nothing that only the terminal answers ("--console",
// help, version, quiet work, a list, a dry run, JSON). A command line that
// cannot be read stays in the terminal, which says what is wrong with it.
bool OpensWindow(std::span<const std::string> argv, const char* display,
                 const char* waylandDisplay);

// The window program in the folder of the executable `executablePath`.
std::string WindowProgramBeside(std::string_view executablePath);

// Replaces this process by `windowProgram` with the same arguments. Returns
// only when that failed: the line that tells the user so and that the work
// goes on in the terminal.
std::string HandOverToWindow(const std::string& windowProgram, std::span<const std::string> argv);
