#include "cli/command_line.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/runner.h"
#include "runtime/library.h"
#include "text/utf8.h"

namespace {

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
    std::fprintf(stderr, "varnoke: %s\n%s\n", ForTerminal(message).c_str(), UsageLine().c_str());
    return kExitUsage;
}

}  // namespace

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
    const bool allSucceeded =
        RunInOrder(addresses, line.jobs, [&line](const std::string& address) { return WorkOnAddress(address, line); });
    ReleaseBoundLibraries();
    return allSucceeded ? kExitSuccess : kExitSomeFailed;
}
