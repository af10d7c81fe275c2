// The program's command line: what `varnoke` does when it is given
// arguments. It needs no display: it never touches the GUI, the web engine
// or drive C.
//
//   varnoke info [--json] [-q] [-j N] ADDRESS...
//   varnoke get [--json] [-q] [-j N] [-o DIR] ADDRESS...
//   varnoke --help | --version
#pragma once

#include <string>
#include <vector>

// Exit codes.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

enum class Command { kNone, kInfo, kGet, kHelp, kVersion };

struct CommandLine {
    Command command = Command::kNone;
    bool json = false;
    bool quiet = false;
    int jobs = 1;
    std::string directory = ".";
    std::vector<std::string> addresses;  // "-" stands for standard input
    std::string usageError;              // set when the arguments are not usable
};

// Reads the arguments after the program name. Options may stand before,
// between and after the addresses; "--" ends them. -j and -o take their
// value from the next argument or joined ("-j4", "--jobs=4", "-oDIR").
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// Runs the command the arguments name and returns the exit code. SIGINT and
// SIGTERM end the process at once with 130 and 143, keeping every .part.
int CommandLineMain(int argc, char** argv);
