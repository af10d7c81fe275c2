// Running a program as a child process for the tests: its
// standard input given, its standard output and error collected, without a
// display in its environment.
//
//   ChildResult result = RunChild({.arguments = {VARNOKE_EXECUTABLE, "--version"}});
//   result.exitCode;  // 0
//   result.out;       // "varnoke 1.0.0\n"
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildOptions {
    std::vector<std::string> arguments{};  // the program first
    std::string input{};
    // Set in the child's environment, in place of the test's own values, after
    // DISPLAY, WAYLAND_DISPLAY, LANG, LANGUAGE and every LC_ variable have
    // been removed from it.
    std::vector<std::pair<std::string, std::string>> environment{};
    std::optional<long> fileSizeLimit{};  // RLIMIT_FSIZE in bytes
    bool stderrTerminal = false;          // standard error on a pseudo-terminal
};

struct ChildResult {
    int exitCode = -1;  // 128 + the signal when a signal ended it
    std::string out;
    std::string err;
};

// A started child. Wait() collects its output and its end.
class Child {
   public:
    explicit Child(const ChildOptions& options);
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    ChildResult Wait();

   private:
    pid_t pid_ = -1;
    int input_ = -1, output_ = -1, error_ = -1;
    std::string pendingInput_;
};

ChildResult RunChild(const ChildOptions& options);
