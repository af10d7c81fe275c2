/*
 * Writes byte lists to the host paths of Windows paths, replacing a file only when its contents
 * differ. FileHolds does the comparison and CreateSibling the exclusive creation of a temporary
 * file, which is renamed over the target. DeploySkin writes the two embedded images this way
 * before calling the skin's attach export.
 */
#include "app/deploy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/embedded_files.h"
#include "runtime/files.h"
#include "runtime/library.h"
#include "runtime/paths.h"
#include "skin/exports.h"

namespace {

// Opens a new file beside `target` for writing; -1 when none can be made.
int CreateSibling(const std::string& target, std::string& siblingPath) {
    // Names run from target + ".new-<pid>-0" to "-99". O_EXCL fails with EEXIST on a name already
    // taken, and only that error moves on to the next name; any other failure returns -1 at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        siblingPath = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
        const int file = open(siblingPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0 || errno != EEXIST) return file;
    }
    return -1;
}

// True when the regular file at `target` holds exactly the data values one
// after another.
bool FileHolds(const std::string& target, std::initializer_list<std::string_view> data) {
    size_t size = 0;
    // The total is summed first so that a file of another length fails on fstat alone, before
    // anything is read.
    for (std::string_view value : data) size += value.size();
    const int file = open(target.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    struct stat status {};
    bool same = fstat(file, &status) == 0 && S_ISREG(status.st_mode) && uintmax_t(status.st_size) == size;
    std::string held(same ? size : 0, '\0');
    for (size_t done = 0; same && done < size;) {
        const ssize_t got = pread(file, held.data() + done, size - done, off_t(done));
        if (got < 0 && errno == EINTR) continue;
        // A zero read means the file shrank; like an error, it ends the loop with same false.
        same = got > 0;
        if (same) done += size_t(got);
    }
    close(file);
    // Once same is false the compare is skipped, which also keeps it from reading past an empty
    // held.
    for (size_t at = 0; std::string_view value : data) {
        same = same && held.compare(at, value.size(), value) == 0;
        at += value.size();
    }
    return same;
}

}  // namespace

bool WriteBytesToFile(const Text& path, std::initializer_list<std::string_view> data) {
    if (TextLength(path) == 0) return false;
    const std::string target = HostPath(path.View());
    // Every start deploys the same bytes; rewriting them would cost a file
    // creation and a rename each time.
    if (FileHolds(target, data)) return true;
    std::string siblingPath;
    const int file = CreateSibling(target, siblingPath);
    if (file < 0) return false;
    bool written = true;
    for (std::string_view value : data) written = written && WriteAll(file, value);
    // close always runs, and a failing close also counts as a failed write.
    written = close(file) == 0 && written;
    // The sibling lies in the target's directory, so rename replaces the target in one step.
    written = written && std::rename(siblingPath.c_str(), target.c_str()) == 0;
    if (!written) unlink(siblingPath.c_str());
    return written;
}

void DeploySkin() {
    MakeDirectories(HostPath("C:\\Windows"));
    WriteBytesToFile("C:\\Windows\\jedata.dll", {SkinEngineImage});
    WriteBytesToFile("C:\\Windows\\win8.she", {SkinFileImage});
    const Text skinFile = "C:\\Windows\\win8.she", reserved = "";
    BoundFunction<SkinH_AttachExFn>(kSkinH_AttachEx)(skinFile.PlatformPointer(), reserved.PlatformPointer());
}
