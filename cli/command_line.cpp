/*
 * Runs one invocation of the command line. It picks the message language and installs the
 * fatal-error writer before parsing, so every later report uses them. Help and version are
 * answered at once; any other command installs stop-signal handling, creates the output directory
 * for get, and turns on progress when stderr is a terminal and -q is absent. The addresses, with
 * "-" expanded from standard input, then go through WorkOnAddress with the chosen job count, and
 * bound libraries are released once all have run.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/runner.h"
#include "runtime/fatal.h"
#include "runtime/library.h"
#include "text/utf8.h"

namespace {

// Uses _exit, so no destructors or atexit handlers run; the exit code is 128 plus the signal, e.g.
// 130 for SIGINT (2).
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

// The fatal errors the command line can meet, said in English: a missing
// export of a library (the HTTP layer's module not found) and memory that
// ran out. Any other stays as the system says it.
std::string InEnglish(std::string_view message) {
    std::vector<std::string> quoted;
    // Collects each text between curly quotes; each quote mark is three bytes in UTF-8, hence the
    // offset of 3.
    for (size_t open = 0; (open = message.find("“", open)) != std::string_view::npos;) {
        const size_t close = message.find("”", open);
        if (close == std::string_view::npos) break;
        quoted.emplace_back(message.substr(open + 3, close - open - 3));
        open = close;
    }
    if (message.starts_with("无法找到指定DLL库文件") && quoted.size() == 2)
        return "cannot find the export " + quoted[1] + " in the library " + quoted[0];
    if (message.starts_with("无法找到指定DLL库文件") && quoted.size() == 1)
        return "cannot find the export " + quoted[0] + " in the system libraries";
    if (message.starts_with("分配 ") && message.ends_with(" 字节内存失败!"))
        return "cannot allocate " + std::string(message.substr(7, message.size() - 7 - 20)) + " bytes of memory";
    return std::string(message);
}

void WriteFatalError(int code, std::string_view message) {
    const std::string said = ChineseMessagesWanted() ? std::string(message) : InEnglish(message);
    // Code 0 means the report carries no code, so the shorter form is used.
    const std::string line = code == 0
                                 ? Say(QT_TRANSLATE_NOOP("varnoke", "fatal error: %1"), said)
                                 : Say(QT_TRANSLATE_NOOP("varnoke", "fatal error %1: %2"), std::to_string(code), said);
    std::fprintf(stderr, "varnoke: %s\n", ForTerminal(line).c_str());
    std::fflush(stderr);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "varnoke: %s\n%s\n", ForTerminal(message).c_str(), UsageLine().c_str());
    return kExitUsage;
}

}  // namespace

int CommandLineMain(int argc, char** argv) {
    ChooseMessageLanguage();
    SetFatalReportWriter(WriteFatalError);
    // argv + 1 skips the program name.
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
    // Installed only once help and version are ruled out, so those two exit normally.
    HandleSignals();
    if (line.command == Command::kGet) {
        std::error_code error;
        // The error_code overload does not throw, and a directory that already exists is not an
        // error.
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
    // Reached only after every address has run.
    ReleaseBoundLibraries();
    return allSucceeded ? kExitSuccess : kExitSomeFailed;
}
