/*
 * Maps Windows paths onto host paths, with drive letters under the user's data directory, and
 * finds the directory of the running executable.
 */
#include "runtime/paths.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace {

std::string DataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path.
    if (dataHome != nullptr && dataHome[0] == '/') return dataHome;
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.local/share";
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string ProgramDirectory() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    const std::string executable(path, size_t(length));
    const size_t slash = executable.rfind('/');
    return slash == 0 ? "/" : executable.substr(0, slash);
}

std::string HostPath(std::string_view windowsPath) {
    std::string host;
    if (windowsPath.size() >= 2 && IsDriveLetter(windowsPath[0]) && windowsPath[1] == ':') {
        host = DataHome() + "/varnoke/drive_";
        // ORing with 0x20 lower-cases an ASCII letter, so "C:" and "c:" both land in drive_c.
        host += char(windowsPath[0] | 0x20);
        windowsPath.remove_prefix(2);
        // A remainder with no leading separator, as in "C:foo", still gets one and becomes
        // drive_c/foo.
        if (!windowsPath.empty() && windowsPath[0] != '\\' && windowsPath[0] != '/') host += '/';
    }
    for (char c : windowsPath) host += c == '\\' ? '/' : c;
    return host;
}
