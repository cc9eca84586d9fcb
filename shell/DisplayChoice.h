#pragma once
// Whether a program opens its dialog or works in the terminal, and where
// its help pages are.

#include <span>
#include <string>
#include <string_view>
#include <vector>

// A dialog when a display is named (X11 or Wayland) and the console was not
// asked for. Null or empty variables name no display.
bool WantsDialog(const char* display, const char* waylandDisplay, bool consoleSwitch);

// Whether the arguments (the program name first) hold "--console".
bool HasConsoleSwitch(std::span<const std::string> argv);

// The folders searched for the help pages, first match wins: "help" beside
// the executable, then the shared data folder of an installation
// (<prefix>/share/zorvel/help when the executable is in <prefix>/bin).
std::vector<std::string> HelpFolders(std::string_view executablePath);
