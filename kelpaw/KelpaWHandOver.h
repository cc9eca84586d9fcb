#pragma once
// How the terminal patcher started on a desktop hands over to its window
// program, KelpaWDialog. The self-extracting module never does.

#include "shell/WindowHandOver.h"

// Its window opens unless the command line asks for the terminal
// ("--console"), for what only the terminal shows (help, version, quiet
// work, a list, a dry run, JSON), or cannot be read: the terminal then says
// what is wrong with it.
const WindowHandOver& KelpaWWindowHandOver();
