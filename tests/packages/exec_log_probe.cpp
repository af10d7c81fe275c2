// Starts a program as Qt's QProcess does on Linux: from a child that shares
// this process's memory and runs on a stack of this process's until it has
// started the program (clone with CLONE_VM | CLONE_VFORK). Then says what
// the child did to this process:
//
//   exec_log_probe DIRECTORY PROGRAM [ARGUMENT...]
//
// starts PROGRAM from DIRECTORY and prints "status S" (the program's exit
// status), "errno kept" or "errno changed" (this thread's errno, which the
// child shares), and "stack N" (the bytes of its stack the child used).
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr unsigned char kUnused = 0xA5;
alignas(64) unsigned char childStack[64 * 1024];

int StartProgram(void* arguments) {
    char** argv = static_cast<char**>(arguments);
    execv(argv[0], argv);
    _exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || chdir(argv[1]) != 0) return 2;
    memset(childStack, kUnused, sizeof childStack);
    errno = EDOM;
    const pid_t pid = clone(StartProgram, childStack + sizeof childStack, CLONE_VM | CLONE_VFORK | SIGCHLD, argv + 2);
    const bool errnoKept = errno == EDOM;
    if (pid < 0) return 3;
    size_t unused = 0;
    while (unused < sizeof childStack && childStack[unused] == kUnused) ++unused;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return 4;
    printf("status %d\nerrno %s\nstack %zu\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
           errnoKept ? "kept" : "changed", sizeof childStack - unused);
    return 0;
}
