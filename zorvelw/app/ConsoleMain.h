#pragma once
// The diff maker in the terminal, from main()'s arguments to the exit status.

int ZorvelConsoleMain(int argc, char** argv);
