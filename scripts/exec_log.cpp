// A preloaded library that writes the path of every program a process
// starts, one a line, to the file named by VARNOKE_EXEC_LOG. ./test.sh
// preloads it for the build and the test run, so that the package check
// knows every program they ran: the children inherit the preload, and a
// shell's own commands are started through these same calls.
//
// It must never change what the process under test sees. The exec wrappers
// also run in vfork-style children (Qt's QProcess on Linux starts them with
// clone(CLONE_VM | CLONE_VFORK) on a small stack), which share their
// parent's memory and errno: so they keep a few hundred bytes of stack,
// allocate nothing from the parent's heap, take no lock and leave errno as
// they found it. A write that a file-size limit refuses is skipped, and the
// SIGXFSZ it would raise never reaches the process.
//
// The real functions are looked up when the library is loaded, and the
// library is linked with -z now: a child between fork and exec may not take
// the dynamic loader's lock.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <climits>
#include <cstdarg>

namespace {

using ExecFn = int(const char*, char* const*, char* const*);
using ExecNoEnvFn = int(const char*, char* const*);
using SpawnFn = int(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const*,
                    char* const*);

ExecFn* realExecve;
ExecFn* realExecvpe;
ExecNoEnvFn* realExecv;
ExecNoEnvFn* realExecvp;
SpawnFn* realPosixSpawn;
SpawnFn* realPosixSpawnp;

template <typename Function>
Function* Next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor)) void FindRealFunctions() {
    realExecve = Next<ExecFn>("execve");
    realExecvpe = Next<ExecFn>("execvpe");
    realExecv = Next<ExecNoEnvFn>("execv");
    realExecvp = Next<ExecNoEnvFn>("execvp");
    realPosixSpawn = Next<SpawnFn>("posix_spawn");
    realPosixSpawnp = Next<SpawnFn>("posix_spawnp");
}

// The kernel's own signal set: glibc's sigset_t is 128 bytes, and these
// calls go straight to the kernel, which leaves the thread's mask to us.
using KernelSignalSet = unsigned long;
constexpr KernelSignalSet kFileSizeSignal = 1UL << (SIGXFSZ - 1);

// Appends the line in one write, so that lines of concurrent processes never
// interleave. Under a file-size limit the line is written only when it fits
// whole; SIGXFSZ is blocked meanwhile, so a line that another process's
// append pushed past the limit fails with EFBIG, and the signal that failure
// leaves pending is taken back before the mask is restored.
void AppendLine(int fd, const iovec* pieces, int count, size_t length) {
    rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
    if (limit.rlim_cur == RLIM_INFINITY) {
        [[maybe_unused]] const ssize_t written = writev(fd, pieces, count);
        return;
    }
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || static_cast<rlim_t>(size) + length > limit.rlim_cur) return;
    KernelSignalSet previous = 0;
    if (syscall(SYS_rt_sigprocmask, SIG_BLOCK, &kFileSizeSignal, &previous, sizeof previous) != 0) return;
    KernelSignalSet pendingBefore = 0;
    syscall(SYS_rt_sigpending, &pendingBefore, sizeof pendingBefore);
    if (writev(fd, pieces, count) < 0 && errno == EFBIG && !(pendingBefore & kFileSizeSignal)) {
        const timespec now{};
        syscall(SYS_rt_sigtimedwait, &kFileSizeSignal, nullptr, &now, sizeof kFileSizeSignal);
    }
    syscall(SYS_rt_sigprocmask, SIG_SETMASK, &previous, nullptr, sizeof previous);
}

// A relative path with a slash is made absolute; a bare name is kept as it
// is, for the check to look up on the search path. The working directory
// goes in a page of its own, mapped for the call, not on the stack.
void WriteLine(int fd, const char* program) {
    const size_t programLength = strnlen(program, PATH_MAX);
    iovec pieces[4];
    int count = 0;
    size_t length = 0;
    const auto add = [&](const void* bytes, size_t size) {
        pieces[count++] = {const_cast<void*>(bytes), size};
        length += size;
    };
    void* directory = MAP_FAILED;
    if (program[0] != '/' && memchr(program, '/', programLength) != nullptr) {
        directory = mmap(nullptr, PATH_MAX, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (directory == MAP_FAILED || getcwd(static_cast<char*>(directory), PATH_MAX) == nullptr) {
            if (directory != MAP_FAILED) munmap(directory, PATH_MAX);
            return;
        }
        add(directory, strlen(static_cast<char*>(directory)));
        add("/", 1);
    }
    add(program, programLength);
    add("\n", 1);
    AppendLine(fd, pieces, count, length);
    if (directory != MAP_FAILED) munmap(directory, PATH_MAX);
}

void Log(const char* program) {
    const int savedErrno = errno;
    const char* logFile = getenv("VARNOKE_EXEC_LOG");
    if (logFile != nullptr && program != nullptr && *program != 0) {
        const int fd = open(logFile, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            WriteLine(fd, program);
            close(fd);
        }
    }
    errno = savedErrno;
}

// The number of arguments of a list form up to its null.
size_t CountArguments(const char* first, va_list rest) {
    va_list copy;
    va_copy(copy, rest);
    size_t count = 0;
    for (const char* argument = first; argument != nullptr; argument = va_arg(copy, const char*)) ++count;
    va_end(copy);
    return count;
}

// Fills argv (count + 1 entries) with the list's arguments and its null, and
// leaves rest after the null, where execle's environment follows.
void GatherArguments(char** argv, size_t count, const char* first, va_list* rest) {
    argv[0] = const_cast<char*>(first);
    for (size_t i = 1; i <= count; ++i) argv[i] = va_arg(*rest, char*);
}

}  // namespace

extern "C" {

int execve(const char* path, char* const argv[], char* const envp[]) {
    Log(path);
    return realExecve(path, argv, envp);
}

int execvpe(const char* file, char* const argv[], char* const envp[]) {
    Log(file);
    return realExecvpe(file, argv, envp);
}

int execv(const char* path, char* const argv[]) {
    Log(path);
    return realExecv(path, argv);
}

int execvp(const char* file, char* const argv[]) {
    Log(file);
    return realExecvp(file, argv);
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    Log(path);
    return realPosixSpawn(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    Log(file);
    return realPosixSpawnp(pid, file, actions, attributes, argv, envp);
}

// The list forms gather their arguments on the stack, as the C library's own
// do (a child between fork and exec may not allocate), and go through the
// vector forms.
int execl(const char* path, const char* first, ...) {
    va_list rest;
    va_start(rest, first);
    const size_t count = CountArguments(first, rest);
    char** argv = static_cast<char**>(alloca((count + 1) * sizeof(char*)));
    GatherArguments(argv, count, first, &rest);
    va_end(rest);
    return execv(path, argv);
}

int execlp(const char* file, const char* first, ...) {
    va_list rest;
    va_start(rest, first);
    const size_t count = CountArguments(first, rest);
    char** argv = static_cast<char**>(alloca((count + 1) * sizeof(char*)));
    GatherArguments(argv, count, first, &rest);
    va_end(rest);
    return execvp(file, argv);
}

int execle(const char* path, const char* first, ...) {
    va_list rest;
    va_start(rest, first);
    const size_t count = CountArguments(first, rest);
    char** argv = static_cast<char**>(alloca((count + 1) * sizeof(char*)));
    GatherArguments(argv, count, first, &rest);
    char* const* envp = va_arg(rest, char* const*);
    va_end(rest);
    return execve(path, argv, envp);
}

}  // extern "C"
