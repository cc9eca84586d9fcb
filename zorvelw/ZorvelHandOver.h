#pragma once
// How the diff maker started on a desktop hands over to its window program,
// ZorvelWDialog.

#include "shell/WindowHandOver.h"

// Its window opens for the switches of its dialog, a refused command line
// included (the window shows why, over the usage text); it stays in the
// terminal for the switches only the terminal answers ("--console", -y, -q,
// --json, --version, each when given before any refused switch), and for
// help that someone at a terminal or a script reads.
const WindowHandOver& ZorvelWindowHandOver();
