#pragma once
// The help pages: HTML files in a help folder beside the executable, shown
// in one help window of the program.

#include <QWidget>
#include <string_view>

// Opens the help window at `topic` (a path relative to the help folder). A
// page that cannot be found gives the standard failure message over `owner`
// and nothing else changes.
void ShowHelpTopic(QWidget* owner, std::string_view topic);

// The open help window, if any (for tests); null when none is open.
QWidget* HelpWindow();

// Closes the help window when the program's main dialog ends.
void CloseHelpWindow();
