/*
 * Checks and creates paths, and writes or copies bytes by looping until the whole amount is done,
 * since one system call may stop short. CopyBytes copies in the kernel with copy_file_range. When
 * the file systems refuse that, it hands the range still left to CopyThroughBuffer, which reads
 * with pread and writes through WriteAll.
 */
#include "runtime/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

bool IsRegularFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool MakeDirectories(const std::string& path) {
    // The search starts at index 1 so that a leading slash gives no empty prefix: "/a/b" tries
    // "/a", then the whole "/a/b" once find returns npos.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    // EEXIST is accepted for any kind of file, so this check confirms that the path really is a
    // directory.
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool WriteAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(size_t(written));
    }
    return true;
}

namespace {

bool CopyThroughBuffer(int from, int64_t offset, int64_t size, int to) {
    // The buffer holds at most 1 MiB, less when size is smaller.
    std::vector<char> buffer(size_t(std::min<int64_t>(size, 1 << 20)));
    while (size > 0) {
        const ssize_t got = pread(from, buffer.data(), size_t(std::min<int64_t>(size, int64_t(buffer.size()))), offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0) errno = EIO;
            return false;
        }
        if (!WriteAll(to, std::string_view(buffer.data(), size_t(got)))) return false;
        offset += got;
        size -= got;
    }
    return true;
}

}  // namespace

bool CopyBytes(int from, int64_t offset, int64_t size, int to) {
    loff_t position = offset;
    while (size > 0) {
        const ssize_t copied = copy_file_range(from, &position, to, nullptr, size_t(size), 0);
        if (copied > 0) {
            size -= copied;
        } else if (copied == 0) {
            errno = EIO;  // `from` ends early
            return false;
        } else if (errno != EINTR) {
            // Files on different kinds of file system, or one that cannot.
            const bool unsupported = errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
            // copy_file_range has moved position past the bytes already copied, so the buffer goes
            // on from there with the size still left.
            return unsupported && CopyThroughBuffer(from, position, size, to);
        }
    }
    return true;
}
