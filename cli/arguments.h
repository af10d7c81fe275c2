// The command line's arguments: the command, its options and the
// addresses, and the texts that tell how to use them.
//
//   varnoke info [--json] [-q] [-j N] ADDRESS...
//   varnoke get [--json] [-q] [-j N] [-o DIR] [--no-tags] ADDRESS...
//   varnoke --help | --version
#pragma once

#include <string>
#include <vector>

enum class Command { kNone, kInfo, kGet, kHelp, kVersion };

struct CommandLine {
    Command command = Command::kNone;
    bool json = false;
    bool quiet = false;
    bool tags = true;  // get writes the name, cover and source into the sound
    int jobs = 1;
    int timeoutSeconds = 60;  // for each page to arrive whole
    std::string directory = ".";
    std::vector<std::string> addresses;  // "-" stands for standard input
    std::string usageError;              // set when the arguments are not usable
};

// Reads the arguments after the program name. Options may stand before,
// between and after the addresses; "--" ends them. -j and -o take their
// value from the next argument or joined ("-j4", "--jobs=4", "-oDIR").
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The addresses given, with "-" (or no address at all) standing for the
// lines of standard input, read once: blank lines and lines starting with
// "#" are skipped, spaces around an address cut.
std::vector<std::string> ExpandStandardInput(const std::vector<std::string>& given);

// The one-line usage that follows a usage error.
std::string UsageLine();

// What --help prints, without the last line break.
std::string HelpText();
