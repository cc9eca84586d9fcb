#pragma once
// The patcher in the terminal, from main()'s arguments to the exit status.

int KelpaWConsoleMain(int argc, char** argv);
