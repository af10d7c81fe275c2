// The program's command line: what `varnoke` does when it is given
// arguments. It needs no display: it never touches the GUI, the web engine
// or drive C.
//
//   varnoke info [--json] [-q] [-j N] ADDRESS...
//   varnoke get [--json] [-q] [-j N] [-o DIR] ADDRESS...
//   varnoke --help | --version
#pragma once

// Exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the command the arguments name and returns the exit code. SIGINT and
// SIGTERM end the process at once with 130 and 143, keeping every .part.
int CommandLineMain(int argc, char** argv);
