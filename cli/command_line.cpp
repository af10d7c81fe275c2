#include "cli/command_line.h"

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "cli/download.h"
#include "cli/file_names.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/sound_page.h"
#include "runtime/library.h"

namespace {

// What one address gave: the lines for standard output and, when it
// failed, the message for standard error.
struct AddressOutcome {
    std::string output{};
    std::string error{};
};

std::string UsageLine() {
    return Say(QT_TRANSLATE_NOOP("varnoke", "usage: varnoke info|get [--json] [-q] [-j N] [-o DIR] ADDRESS..."));
}

std::string HelpText() {
    return Say(QT_TRANSLATE_NOOP(
        "varnoke",
        "usage: varnoke info [--json] [-q] [-j N] ADDRESS...\n"
        "       varnoke get [--json] [-q] [-j N] [-o DIR] ADDRESS...\n"
        "       varnoke --help | --version\n"
        "Without arguments, varnoke opens its window.\n"
        "\n"
        "  info              print the name, duration, cover and link of each sound page\n"
        "  get               the same, and save the sound and its cover\n"
        "\n"
        "  --json            one JSON object per address, one a line\n"
        "  -o, --output DIR  where get saves the files (default: the current directory)\n"
        "  -j, --jobs N      work on up to N addresses at once (default: 1)\n"
        "  -q, --quiet       print errors only\n"
        "  -h, --help        show this help\n"
        "  --version         show the version\n"
        "\n"
        "With no address, or \"-\" among them, addresses are read from standard\n"
        "input, one a line. Exit codes: 0 every address succeeded, 1 some failed,\n"
        "2 usage error, 130 or 143 stopped by SIGINT or SIGTERM."));
}

// The value of an option that takes one: joined to it, or the next argument.
bool TakeValue(const std::vector<std::string>& arguments, size_t& i, std::string_view shortName,
               std::string_view longName, std::string& value, std::string& error) {
    const std::string& argument = arguments[i];
    if (argument.starts_with(std::string(longName) + "=")) {
        value = argument.substr(longName.size() + 1);
        return true;
    }
    if (argument == shortName || argument == longName) {
        if (i + 1 >= arguments.size()) {
            error = Say(QT_TRANSLATE_NOOP("varnoke", "option %1 needs a value"), argument);
            return true;
        }
        value = arguments[++i];
        return true;
    }
    if (argument.starts_with(shortName) && argument.size() > shortName.size()) {
        value = argument.substr(shortName.size());
        return true;
    }
    return false;
}

std::vector<std::string> AddressesFromStandardInput() {
    std::vector<std::string> addresses;
    std::string line;
    while (std::getline(std::cin, line)) {
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const size_t last = line.find_last_not_of(" \t\r");
        addresses.push_back(line.substr(first, last - first + 1));
    }
    return addresses;
}

std::vector<std::string> ExpandStandardInput(const std::vector<std::string>& given) {
    std::vector<std::string> addresses;
    bool inputRead = false;
    for (const std::string& address : given) {
        if (address != "-") {
            addresses.push_back(address);
        } else if (!inputRead) {
            inputRead = true;
            for (std::string& read : AddressesFromStandardInput()) addresses.push_back(std::move(read));
        }
    }
    if (given.empty()) addresses = AddressesFromStandardInput();
    return addresses;
}

AddressOutcome Failure(const std::string& address, const CommandLine& line, std::string error) {
    AddressOutcome outcome{.error = address + ": " + error};
    if (line.json) outcome.output = JsonObject({{"address", address}, {"error", error}}) + "\n";
    return outcome;
}

// Downloads one file of the sound under the sound's name and the file's
// extension, naming it in `file`; an error message, or empty.
std::string SaveFile(const std::string& link, std::string_view fallbackExtension, const std::string& address,
                     const PageSound& sound, const CommandLine& line, std::string& file) {
    file = SafeFileName(sound.name, address, ExtensionOf(link, fallbackExtension));
    const DownloadOutcome saved = DownloadFile(link, address, line.directory, file);
    if (saved.skipped && !line.quiet)
        PrintToStderr(Say(QT_TRANSLATE_NOOP("varnoke", "%1 is already there; skipped"), file));
    return saved.error;
}

// Downloads the sound and its cover; an error message, or empty.
std::string SaveFiles(const std::string& address, const PageSound& sound, const CommandLine& line,
                      std::string& soundFile, std::string& coverFile) {
    std::string error = SaveFile(sound.link, ".mp3", address, sound, line, soundFile);
    if (error.empty() && !sound.cover.empty()) error = SaveFile(sound.cover, ".jpg", address, sound, line, coverFile);
    return error;
}

AddressOutcome Work(const std::string& address, const CommandLine& line) {
    const PageOutcome page = ReadSoundPage(address);
    if (!page.sound) return Failure(address, line, page.error);
    const PageSound& sound = *page.sound;
    std::string soundFile, coverFile;
    if (line.command == Command::kGet) {
        const std::string error = SaveFiles(address, sound, line, soundFile, coverFile);
        if (!error.empty()) return Failure(address, line, error);
    }
    if (!line.json) return {.output = SoundBlock(sound)};
    if (line.command == Command::kInfo) return {.output = SoundJson(address, sound) + "\n"};
    return {.output = SoundJson(address, sound, {{"file", soundFile}, {"cover_file", coverFile}}) + "\n"};
}

void WriteStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Works on up to line.jobs addresses at once and prints each outcome in the
// order of the addresses, as soon as those before it are printed.
bool RunAll(const std::vector<std::string>& addresses, const CommandLine& line) {
    std::vector<std::optional<AddressOutcome>> outcomes(addresses.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next = 0;
    const auto worker = [&] {
        for (size_t i; (i = next++) < addresses.size();) {
            AddressOutcome outcome = Work(addresses[i], line);
            const std::lock_guard lock(mutex);
            outcomes[i] = std::move(outcome);
            finished.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    const size_t count = std::min(size_t(line.jobs), addresses.size());
    for (size_t i = 0; i < count; ++i) workers.emplace_back(worker);

    bool allSucceeded = true;
    for (size_t i = 0; i < addresses.size(); ++i) {
        std::unique_lock lock(mutex);
        finished.wait(lock, [&] { return outcomes[i].has_value(); });
        const AddressOutcome outcome = std::move(*outcomes[i]);
        lock.unlock();
        if (!outcome.error.empty()) {
            allSucceeded = false;
            PrintToStderr(outcome.error);
        }
        WriteStdout(outcome.output);
    }
    return allSucceeded;
}

[[noreturn]] void OnStopSignal(int signal) {
    EndProgressLineFromSignal();
    _exit(128 + signal);
}

void HandleSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A write past a file size limit then fails with EFBIG, which is reported.
    std::signal(SIGXFSZ, SIG_IGN);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "varnoke: %s\n%s\n", message.c_str(), UsageLine().c_str());
    return kExitUsage;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size() && line.usageError.empty(); ++i) {
        const std::string& argument = arguments[i];
        std::string value;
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
            line.command = Command::kHelp;
            return line;
        } else if (argument == "--version") {
            line.command = Command::kVersion;
            return line;
        } else if (argument == "--json") {
            line.json = true;
        } else if (argument == "-q" || argument == "--quiet") {
            line.quiet = true;
        } else if (TakeValue(arguments, i, "-j", "--jobs", value, line.usageError)) {
            if (!line.usageError.empty()) break;
            size_t end = 0;
            int jobs = 0;
            try {
                jobs = std::stoi(value, &end);
            } catch (const std::exception&) {
                end = 0;
            }
            if (end != value.size() || end == 0 || jobs < 1)
                line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "-j needs a whole number of at least 1, not '%1'"), value);
            line.jobs = jobs;
        } else if (TakeValue(arguments, i, "-o", "--output", value, line.usageError)) {
            if (!line.usageError.empty()) break;
            if (value.empty()) line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "option %1 needs a value"), "-o");
            line.directory = value;
        } else {
            line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "unknown option '%1'"), argument);
        }
    }
    if (line.usageError.empty() && line.command == Command::kNone)
        line.usageError = Say(QT_TRANSLATE_NOOP("varnoke", "no command given"));
    return line;
}

int CommandLineMain(int argc, char** argv) {
    ChooseMessageLanguage();
    const CommandLine line = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!line.usageError.empty()) return UsageError(line.usageError);
    if (line.command == Command::kHelp) {
        WriteStdout(HelpText() + "\n");
        return kExitSuccess;
    }
    if (line.command == Command::kVersion) {
        WriteStdout("varnoke " VARNOKE_VERSION "\n");
        return kExitSuccess;
    }
    HandleSignals();
    if (line.command == Command::kGet) {
        std::error_code error;
        std::filesystem::create_directories(line.directory, error);
        if (error) {
            PrintToStderr(Say(QT_TRANSLATE_NOOP("varnoke", "cannot create %1: %2"), line.directory, error.message()));
            return kExitSomeFailed;
        }
    }
    if (isatty(STDERR_FILENO) && !line.quiet) SwitchProgressOn();
    const std::vector<std::string> addresses = ExpandStandardInput(line.addresses);
    const bool allSucceeded = RunAll(addresses, line);
    ReleaseBoundLibraries();
    return allSucceeded ? kExitSuccess : kExitSomeFailed;
}
