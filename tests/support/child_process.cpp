/*
 * Starts a program with fork and execve, its standard streams on pipes (standard error optionally
 * on a pseudo-terminal), an environment copied from the test's with the display and language
 * variables and any overridden names removed, and an optional file size limit. Wait multiplexes
 * with poll: it feeds pending input as the pipe accepts it, collects standard output and error
 * until both reach their end, then reaps the child. The destructor kills and reaps a child that
 * was never waited for.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace {

// A variable of the test's own environment that the child does not get:
// the display and the language, and whatever the options set anew.
bool Removed(std::string_view entry, const ChildOptions& options) {
    // The name runs to the first '='; an entry without one is its own name.
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const auto& [setName, value] : options.environment)
        if (name == setName) return true;
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "LANG" || name == "LANGUAGE" ||
           name.starts_with("LC_");
}

void MakePipe(int ends[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

}  // namespace

Child::Child(const ChildOptions& options) : pendingInput_(options.input) {
    // A child that exits before reading its input must not end the test.
    signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (!Removed(*entry, options)) environment.emplace_back(*entry);
    for (const auto& [name, value] : options.environment) environment.push_back(name + "=" + value);
    // argv and envp point into strings of options and the local vector, which stay alive through
    // fork and execve.
    std::vector<char*> argv, envp;
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    // Every end is close-on-exec, so after dup2 (whose copies do not keep the flag) execve closes
    // the originals in the child.
    int in[2], out[2], err[2];
    MakePipe(in);
    MakePipe(out);
    if (options.stderrTerminal) {
        if (openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
        // openpty does not set close-on-exec, so both ends get it here.
        fcntl(err[0], F_SETFD, FD_CLOEXEC);
        fcntl(err[1], F_SETFD, FD_CLOEXEC);
    } else {
        MakePipe(err);
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child only redirects, sets the limit and execs; when execve fails, _exit(127) makes Wait
    // report 127.
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (options.fileSizeLimit) {
            // Soft and hard limits alike; a write past the limit gets SIGXFSZ, which Wait reports
            // as 128 plus that signal.
            const rlimit limit{rlim_t(*options.fileSizeLimit), rlim_t(*options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    // The parent drops the child's ends so that its reads see the end once the child exits.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    input_ = in[1];
    output_ = out[0];
    error_ = err[0];
    // Non-blocking, so a large input written while the child fills its output pipe cannot stall
    // Wait.
    fcntl(input_, F_SETFL, O_NONBLOCK);
}

// Wait sets pid_ to -1, so this only kills a child never waited for.
Child::~Child() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        Wait();
    }
}

ChildResult Child::Wait() {
    ChildResult result;
    // With nothing to send, closing at once gives the child the end of its input.
    if (input_ >= 0 && pendingInput_.empty()) {
        close(input_);
        input_ = -1;
    }
    while (output_ >= 0 || error_ >= 0) {
        pollfd fds[3] = {{output_, POLLIN, 0}, {error_, POLLIN, 0}, {input_, POLLOUT, 0}};
        // Entries with a negative descriptor are ignored by poll, so finished streams drop out; an
        // interrupted poll is retried.
        if (poll(fds, 3, -1) < 0) continue;
        for (int i = 0; i < 2; ++i) {
            int& fd = i == 0 ? output_ : error_;
            if (fd < 0 || fds[i].revents == 0) continue;
            char buffer[65536];
            const ssize_t count = read(fd, buffer, sizeof buffer);
            if (count <= 0) {
                close(fd);
                fd = -1;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, size_t(count));
            }
        }
        if (input_ >= 0 && fds[2].revents != 0) {
            // A partial write drops only what was taken; the rest goes at the next POLLOUT.
            const ssize_t count = write(input_, pendingInput_.data(), pendingInput_.size());
            if (count > 0) pendingInput_.erase(0, size_t(count));
            // A failed write, such as when the child closed its input, abandons whatever input
            // remains.
            if (count < 0 || pendingInput_.empty()) {
                close(input_);
                input_ = -1;
            }
        }
    }
    // The outputs can close before all input was written; that input is dropped here.
    if (input_ >= 0) close(input_);
    input_ = -1;
    int status = 0;
    if (pid_ > 0) waitpid(pid_, &status, 0);
    pid_ = -1;
    // For example, SIGKILL (9) gives 137.
    result.exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return result;
}

// The temporary is destroyed after Wait has set its pid to -1, so the destructor does nothing.
ChildResult RunChild(const ChildOptions& options) { return Child(options).Wait(); }
