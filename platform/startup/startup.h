// Starts the program: reads the command line, sets up the drives, chooses and starts a
// desktop, and runs the program on it. The class library's entry point hands over to it.
#pragma once

namespace startup {

// Returns the process's exit status: the program's own, or 0 after --help and --version, or
// 2 when the command line, the drives or the desktop refuse the start (one line on stderr).
// The program's own options (--subfolders) reach it as its command line, separated by blanks.
int run(int argc, char** argv, int (*programMain)(const char* commandLine));

}  // namespace startup
