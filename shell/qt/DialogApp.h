#pragma once
// A program's start: its dialog when a display is available and the
// console was not asked for, its terminal front end otherwise. A window
// system that turns out to be unreachable leads to the terminal with a
// line that says so, never to a crash.

#include "shell/ProgramIdentity.h"
#include "shell/WindowHandOver.h"
#include "shell/qt/ProgramIcon.h"

#include <functional>
#include <span>
#include <string>

struct DialogProgram {
    const ProgramIdentity& identity;
    // Which command lines the terminal answers, as for the program that
    // hands over to this one.
    const WindowHandOver& handOver;
    IconStyle icon;
    // Runs the main dialog inside the started application; the exit status.
    std::function<int()> runDialog;
    // The terminal front end; the exit status.
    std::function<int()> runConsole;
};

int RunDialogOrConsole(int& argc, char** argv, const DialogProgram& program);
