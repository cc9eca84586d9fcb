#pragma once
// The checksum-image tool in the terminal, from main()'s arguments to the exit status.

int TovinConsoleMain(int argc, char** argv);
