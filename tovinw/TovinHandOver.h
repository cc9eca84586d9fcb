#pragma once
// How the checksum-image tool started on a desktop hands over to its window
// program, TovinWDialog.

#include "shell/WindowHandOver.h"

// The window takes no command line: any argument asks for the terminal.
const WindowHandOver& TovinWindowHandOver();
