#pragma once
// Whether a program opens its dialog or works in the terminal, and where
// its help pages are.

#include <string>
#include <string_view>
#include <vector>

// Whether a display is named (X11 or Wayland). Null or empty variables name
// no display.
bool DisplayNamed(const char* display, const char* waylandDisplay);

// The folders searched for the help pages, first match wins: "help" beside
// the executable, then the shared data folder of an installation
// (<prefix>/share/zorvel/help when the executable is in <prefix>/bin).
std::vector<std::string> HelpFolders(std::string_view executablePath);
