/*
 * Turns the program's arguments into a CommandLine. The first plain word picks the info or get
 * command; later plain words, and every argument after "--", are addresses. Options set flags or
 * take values, either joined or in the next argument. Parsing stops at the first usage error, kept
 * as a translated message, and returns at once on help or version. ExpandStandardInput later
 * replaces a "-" address with the lines read from standard input.
 */
#include "cli/arguments.h"

#include <charconv>
#include <iostream>

#include "cli/messages.h"

namespace {

// The value of an option that takes one: joined to it, or the next
// argument. An option without a short name has it empty.
bool TakeValue(const std::vector<std::string>& arguments, size_t& i, std::string_view shortName,
               std::string_view longName, std::string& value, std::string& error) {
    // The three forms are checked in order. With "-j", "--jobs" and the arguments {"--jobs=4"},
    // {"-j", "4"} and {"-j4"}, each form yields "4".
    const std::string& argument = arguments[i];
    if (argument.starts_with(std::string(longName) + "=")) {
        value = argument.substr(longName.size() + 1);
        return true;
    }
    // A value missing at the end still returns true, with the error set, so that the caller takes
    // this option's branch and stops on the error instead of calling the argument unknown.
    if ((!shortName.empty() && argument == shortName) || argument == longName) {
        if (i + 1 >= arguments.size()) {
            error = Say(QT_TRANSLATE_NOOP("varnoke", "option %1 needs a value"), argument);
            return true;
        }
        value = arguments[++i];
        return true;
    }
    // Only a short name can have its value joined to it without "=": "-ofiles" gives "files", and
    // "-j12" gives "12".
    if (!shortName.empty() && argument.starts_with(shortName) && argument.size() > shortName.size()) {
        value = argument.substr(shortName.size());
        return true;
    }
    return false;
}

// The text as a whole number, nothing around its digits (no blank, no
// "+"); 0 when it is not one or does not fit.
int WholeNumber(const std::string& text) {
    int number = 0;
    // from_chars takes no leading blank or "+", so " 3" and "+3" give 0. "12a" leaves end short of
    // the text and gives 0, and a value that overflows an int reports an error and gives 0. "-3"
    // does parse, and the caller rejects it as below 1.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    return error == std::errc() && end == text.data() + text.size() ? number : 0;
}

std::vector<std::string> AddressesFromStandardInput() {
    std::vector<std::string> addresses;
    std::string line;
    while (std::getline(std::cin, line)) {
        // Blank lines and lines whose first non-blank character is '#' are skipped. Spaces, tabs
        // and carriage returns are trimmed on both sides, so "  a.b/c \r" gives "a.b/c".
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const size_t last = line.find_last_not_of(" \t\r");
        addresses.push_back(line.substr(first, last - first + 1));
    }
    return addresses;
}

}  // namespace

std::string UsageLine() {
    return Say(QT_TRANSLATE_NOOP("varnoke", "usage: varnoke info|get [--json] [-q] [-j N] [-o DIR] ADDRESS..."));
}

std::string HelpText() {
    return Say(QT_TRANSLATE_NOOP("varnoke",
                                 "usage: varnoke info [--json] [-q] [-j N] ADDRESS...\n"
                                 "       varnoke get [--json] [-q] [-j N] [-o DIR] [--no-tags] ADDRESS...\n"
                                 "       varnoke --help | --version\n"
                                 "Without arguments, varnoke opens its window.\n"
                                 "\n"
                                 "  info              print the name, duration, cover and link of each sound page\n"
                                 "  get               the same, and save the sound and its cover\n"
                                 "\n"
                                 "  --json            one JSON object per address, one a line\n"
                                 "  -o, --output DIR  where get saves the files (default: the current directory)\n"
                                 "  --no-tags         save the sound as served, without its name, cover and\n"
                                 "                    source written into its tags\n"
                                 "  -j, --jobs N      work on up to N addresses at once (default: 1)\n"
                                 "  --timeout S       give up on a page not whole within S seconds (default: 60)\n"
                                 "  -q, --quiet       print errors only\n"
                                 "  -h, --help        show this help\n"
                                 "  --version         show the version\n"
                                 "\n"
                                 "With no address, or \"-\" among them, addresses are read from standard\n"
                                 "input, one a line. Exit codes: 0 every address succeeded, 1 some failed,\n"
                                 "2 usage error, 130 or 143 stopped by SIGINT or SIGTERM, 255 fatal error."));
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    // Checking usageError here ends the loop on the first error, so later arguments can't
    // overwrite the message.
    for (size_t i = 0; i < arguments.size() && line.usageError.empty(); ++i) {
        const std::string& argument = arguments[i];
        std::string value;
        // A lone "-" counts as a word, not an option. Before any command it is read as the command
        // word and reported as unknown. After "--", even "info" is an address.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            if (line.command == Command::kNone && !optionsEnded) {
                if (argument == "info")
                    line.command = Command::kInfo;
                else if (argument == "get")
                    line.command = Command::kGet;
                else
                    line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "unknown command '%1'"), argument);
            } else {
                line.addresses.push_back(argument);
            }
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            // Returning here ignores every later argument, even ones that would be usage errors.
            line.command = Command::kHelp;
            return line;
        } else if (argument == "--version") {
            line.command = Command::kVersion;
            return line;
        } else if (argument == "--json") {
            line.json = true;
        } else if (argument == "-q" || argument == "--quiet") {
            line.quiet = true;
        } else if (argument == "--no-tags") {
            line.tags = false;
        } else if (TakeValue(arguments, i, "-j", "--jobs", value, line.usageError)) {
            // TakeValue has already written "option … needs a value"; the break keeps that
            // message.
            if (!line.usageError.empty()) break;
            // "-j 0", "-j two" and "-j -2" all end below 1 and are rejected.
            line.jobs = WholeNumber(value);
            if (line.jobs < 1)
                line.usageError =
                    Say(QT_TRANSLATE_NOOP("varnoke", "-j needs a whole number of at least 1, not '%1'"), value);
        } else if (TakeValue(arguments, i, "", "--timeout", value, line.usageError)) {
            if (!line.usageError.empty()) break;
            line.timeoutSeconds = WholeNumber(value);
            if (line.timeoutSeconds < 1)
                line.usageError =
                    Say(QT_TRANSLATE_NOOP("varnoke", "--timeout needs a whole number of at least 1, not '%1'"), value);
        } else if (TakeValue(arguments, i, "-o", "--output", value, line.usageError)) {
            if (!line.usageError.empty()) break;
            // An empty value comes from "--output=" or an empty next argument. The directory is
            // still assigned, but the error ends parsing.
            if (value.empty()) line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "option %1 needs a value"), "-o");
            line.directory = value;
        } else {
            // Any other dash argument lands here, including a misspelled long option such as
            // "--job".
            line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "unknown option '%1'"), argument);
        }
    }
    // Addresses given only after "--", or no arguments at all, leave no command and give this
    // error.
    if (line.usageError.empty() && line.command == Command::kNone)
        line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "no command given"));
    return line;
}

std::vector<std::string> ExpandStandardInput(const std::vector<std::string>& given) {
    std::vector<std::string> addresses;
    bool inputRead = false;
    for (const std::string& address : given) {
        if (address != "-") {
            addresses.push_back(address);
        } else if (!inputRead) {
            // Standard input is read only once; any later "-" adds nothing.
            inputRead = true;
            for (std::string& read : AddressesFromStandardInput()) addresses.push_back(std::move(read));
        }
    }
    // With no addresses at all, standard input is the whole list, which is empty if the input has
    // no usable lines.
    if (given.empty()) addresses = AddressesFromStandardInput();
    return addresses;
}
