#include "cli/download.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "cli/file_names.h"
#include "cli/messages.h"
#include "cli/origin.h"
#include "cli/progress.h"
#include "cli/sound_page.h"
#include "runtime/files.h"
#include "text/transforms.h"
#include "web/request.h"
#include "web/response_head.h"

namespace {

// The layer hands the body on in pieces of some kilobytes; they are
// gathered up to this size, or for this long, between writes to the file.
constexpr uint32_t kWritePiece = 1024 * 1024;
constexpr auto kWriteInterval = std::chrono::milliseconds(100);
// How many names a file may try before giving up.
constexpr int kNameChoices = 100;
const char* const kAgent = "varnoke/" VARNOKE_VERSION;

// The .part file, closed on every path out of the download.
struct OpenFile {
    int fd;
    explicit OpenFile(int descriptor) : fd(descriptor) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() { close(fd); }
};

std::string SystemError(int error) {
    char buffer[256];
    return strerror_r(error, buffer, sizeof buffer);
}

std::string WriteError(const std::string& path, int error) {
    return Say(QT_TRANSLATE_NOOP("varnoke", "cannot write %1: %2"), path, SystemError(error));
}

// A GET for the address, from byte `from` on when it is not 0, and only
// for the version of `validator` then.
WebResponse SendRequest(const std::string& address, const std::string& referer, int64_t from,
                        const std::string& validator) {
    GetRequest get{.agent = kAgent, .headerLines = {"Accept: */*", "Referer: " + referer}};
    if (from > 0) get.headerLines.push_back("Range: bytes=" + std::to_string(from) + "-");
    // The rest only of the version the .part holds; another version whole.
    if (from > 0 && !validator.empty()) get.headerLines.push_back("If-Range: " + validator);
    return SendGet(address, get);
}

// A .part being filled: the body's bytes stand in it from the recorded
// room on.
struct Part {
    int fd;
    std::string path;
    FileOrigin origin{};  // as recorded with it
};

// Leaves the room the chooser asks for before the body, which starts with
// `head`, and records it with the .part before a byte is written after it.
// No room without a chooser, or when it cannot be recorded.
void LeaveRoom(Part& part, std::string_view head, const RoomChooser& choose) {
    const int64_t room = choose ? choose(head) : 0;
    if (room == part.origin.room) return;
    part.origin.room = room;
    if (WriteOrigin(part.path, part.fd, part.origin)) return;
    part.origin.room = 0;
    WriteOrigin(part.path, part.fd, part.origin);
}

// Copies the response body into the .part from `progress.done` on. Bytes
// the .part holds below `kept` are compared first and left as they are
// while the body repeats them; from the first byte that differs the file
// is cut there and written afresh, so progress is replaced only by a body
// that has gone past it. A body that starts a .part which holds nothing
// gets the room `choose` asks for. An error message, or empty when the
// body arrived whole.
std::string CopyBody(const WebResponse& response, Part& part, int64_t kept, FileProgress& progress,
                     const RoomChooser& choose) {
    std::vector<char> buffer(kWritePiece), held;
    StallWatch watch(progress);
    for (bool ended = false; !ended;) {
        uint32_t filled = 0;
        bool broke = false;
        const auto writeBy = std::chrono::steady_clock::now() + kWriteInterval;
        while (filled < kWritePiece && !ended && std::chrono::steady_clock::now() < writeBy) {
            uint32_t count = 0;
            broke = !ReadBody(response, buffer.data() + filled, kWritePiece - filled, count);
            filled += count;
            ended = broke || count == 0;
            // Shown as it arrives, before it is written.
            FileProgress arrived = progress;
            arrived.done += filled;
            watch.Update(arrived);
            ShowProgress(arrived);
        }
        std::string_view piece(buffer.data(), filled);
        if (kept == 0 && progress.done == 0 && !piece.empty()) LeaveRoom(part, piece, choose);
        const int64_t room = part.origin.room;
        // What the file already holds, as long as the body repeats it.
        if (progress.done < kept && !piece.empty()) {
            const size_t compared = size_t(std::min<int64_t>(kept - progress.done, int64_t(piece.size())));
            held.resize(compared);
            const ssize_t got = pread(part.fd, held.data(), compared, room + progress.done);
            size_t same = 0;
            while (got == ssize_t(compared) && same < compared && held[same] == piece[same]) ++same;
            progress.done += int64_t(same);
            piece.remove_prefix(same);
            if (same < compared) {
                kept = progress.done;
                if (ftruncate(part.fd, room + kept) != 0) return WriteError(part.path, errno);
            }
        }
        // What arrived before a failure is kept for a later resume.
        if (!piece.empty()) {
            if (lseek(part.fd, room + progress.done, SEEK_SET) < 0 || !WriteAll(part.fd, piece))
                return WriteError(part.path, errno);
            progress.done += int64_t(piece.size());
            kept = std::max(kept, progress.done);
        }
        if (broke)
            return FailureMessage(
                Say(QT_TRANSLATE_NOOP("varnoke", "the transfer broke off (connection lost or time-out)")));
    }
    // A body shorter than what the file held: the rest was the old version's.
    if (kept > progress.done && ftruncate(part.fd, part.origin.room + progress.done) != 0)
        return WriteError(part.path, errno);
    if (progress.total && progress.done != *progress.total)
        return Say(QT_TRANSLATE_NOOP("varnoke", "the transfer ended after %1 of %2 bytes"),
                   std::to_string(progress.done), std::to_string(*progress.total));
    return {};
}

std::string Malformed(const std::string& what) {
    return Say(QT_TRANSLATE_NOOP("varnoke", "the server's answer is malformed: %1"), what);
}

// The response's validator for If-Range: its strong ETag, else its
// Last-Modified; empty when it has neither.
std::string Validator(std::string_view headers) {
    const std::optional<std::string_view> tag = HeaderText(headers, "etag");
    if (tag && tag->starts_with('"')) return std::string(*tag);
    return std::string(HeaderText(headers, "last-modified").value_or(""));
}

// A .part reserved for one download: open, locked against every other job
// and run, and its name not taken by another sound's file.
struct Reservation {
    int fd = -1;
    std::string name{};
    bool skipped = false;  // this sound's complete file is already there
    std::string error{};
    ~Reservation() {
        if (fd >= 0) close(fd);
    }
};

// Whether the path is taken by something other than this link's file; sets
// `skipped` when it is this link's file.
bool Taken(const std::string& path, const std::string& link, Reservation& reservation) {
    struct stat existing;
    if (lstat(path.c_str(), &existing) != 0) return false;
    if (!S_ISREG(existing.st_mode)) return true;
    reservation.skipped = ReadOrigin(path).link == link;
    return !reservation.skipped;
}

void Reserve(const std::string& link, const std::string& directory, const std::function<std::string(int)>& candidate,
             Reservation& reservation) {
    for (int choice = 0; choice < kNameChoices; ++choice) {
        reservation.name = candidate(choice);
        const std::string path = directory + "/" + reservation.name;
        const std::string partPath = path + std::string(kPartSuffix);
        if (Taken(path, link, reservation)) continue;
        if (reservation.skipped) return;
        const int fd = open(partPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            reservation.error = WriteError(partPath, errno);
            return;
        }
        // Another job of this run, or another run, is writing this name.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        struct stat part;
        const bool empty = fstat(fd, &part) == 0 && part.st_size == 0;
        const FileOrigin origin = ReadOrigin(partPath);
        // Checked again under the lock: the name may have been finished
        // meanwhile. A .part of another sound keeps its progress.
        const bool taken = Taken(path, link, reservation);
        if (taken || reservation.skipped || (!empty && !origin.link.empty() && origin.link != link)) {
            if (empty && origin.link.empty()) unlink(partPath.c_str());
            close(fd);
            if (reservation.skipped) return;
            continue;
        }
        reservation.fd = fd;
        return;
    }
    reservation.error = Say(QT_TRANSLATE_NOOP("varnoke", "no free file name for %1"), candidate(0));
}

// Fills the reserved .part with the whole body of the link: resumes this
// link's progress when the server still has that version, and goes on with
// further ranges until the whole length has arrived. An error message, or
// empty when the file is complete.
std::string Fetch(const std::string& link, const std::string& referer, Part& part, FileProgress& progress,
                  const RoomChooser& choose) {
    struct stat status;
    if (fstat(part.fd, &status) != 0) return WriteError(part.path, errno);
    FileOrigin& origin = part.origin;
    origin = ReadOrigin(part.path);
    // Another link's record, or none: the .part's bytes are compared from its start.
    if (origin.link != link) origin.room = 0;
    const int64_t kept = std::max<int64_t>(status.st_size - origin.room, 0);
    bool resuming = kept > 0 && origin.link == link;
    progress.done = progress.resumedFrom = resuming ? kept : 0;
    for (;;) {
        const WebResponse sent =
            SendRequest(link, referer, resuming ? progress.done : 0, resuming ? origin.validator : "");
        const std::string& headers = sent.head;
        const int status = sent.status;
        if (status == 0) return FailureMessage(NoResponseMessage());
        if (status == 416 && resuming) {
            // The server has nothing after the .part: it holds the whole file.
            if (RangeLength(headers) == progress.done) return {};
            resuming = false;
            progress.done = progress.resumedFrom = 0;
            continue;
        }
        if (status >= 300) return StatusMessage(headers);
        if (status == 204) return Say(QT_TRANSLATE_NOOP("varnoke", "the server sent no content (HTTP status 204)"));
        const std::optional<std::string_view> lengthText = HeaderText(headers, "content-length");
        const std::optional<int64_t> length = HeaderNumber(headers, "content-length");
        if (lengthText && !length) return Malformed("Content-Length: " + std::string(*lengthText));
        if (status == 206) {
            const std::optional<ContentRange> range = ReadContentRange(headers);
            if (!resuming) return Malformed(Say(QT_TRANSLATE_NOOP("varnoke", "a part that was not asked for")));
            if (!range || !range->first)
                return Malformed("Content-Range: " + std::string(HeaderText(headers, "content-range").value_or("")));
            if (RangeStart(headers) != progress.done)
                return Malformed(Say(QT_TRANSLATE_NOOP("varnoke", "a part from byte %1 where %2 was asked for"),
                                     std::to_string(*range->first), std::to_string(progress.done)));
            const int64_t partLength = *range->last - *range->first + 1;
            if (length && *length != partLength) return Malformed("Content-Length: " + std::to_string(*length));
            progress.total = *range->last + 1;
            std::string error = CopyBody(sent, part, progress.done, progress, choose);
            if (!error.empty()) return error;
            // A server that caps its parts: ask for the next one.
            if (range->total && progress.done < *range->total) continue;
            return {};
        }
        // The whole body: recorded before it arrives, so that a break can be
        // resumed; what the file held is replaced only as the body passes it.
        origin.link = link;
        origin.validator = Validator(headers);
        WriteOrigin(part.path, part.fd, origin);
        progress.done = progress.resumedFrom = 0;
        progress.total = length;
        std::string error = CopyBody(sent, part, kept, progress, choose);
        if (!error.empty()) return error;
        if (progress.done == 0) return Say(QT_TRANSLATE_NOOP("varnoke", "the server sent an empty file"));
        return {};
    }
}

// A new file in the directory for writing, with no name yet: unnamed
// (O_TMPFILE) where the file system allows it, else under a hidden name of
// its own. Closed, and its name removed, when it is dropped.
struct NewFile {
    int fd = -1;
    std::string path{};  // empty while unnamed

    NewFile() = default;
    NewFile(NewFile&& other) noexcept : fd(std::exchange(other.fd, -1)), path(std::move(other.path)) {}
    NewFile& operator=(NewFile&& other) noexcept {
        std::swap(fd, other.fd);
        std::swap(path, other.path);
        return *this;
    }
    ~NewFile() {
        if (fd < 0) return;
        if (!path.empty()) unlink(path.c_str());
        close(fd);
    }
};

NewFile CreateNewFile(const std::string& directory, mode_t mode) {
    NewFile file;
    file.fd = open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (file.fd >= 0) return file;
    std::string path = directory + "/.varnoke-XXXXXX";
    file.fd = mkostemp(path.data(), O_CLOEXEC);
    if (file.fd < 0) return file;
    file.path = std::move(path);
    fchmod(file.fd, mode);
    return file;
}

// Renames, never replacing a file of that name; a file system that cannot
// refuse to replace takes a plain rename. The caller's lock on the .part
// keeps every other writer of the name away.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ||
           (errno == EINVAL && rename(from.c_str(), to.c_str()) == 0);
}

// Gives the new file the path, never replacing a file there.
bool GiveName(NewFile& file, const std::string& path) {
    if (!file.path.empty()) {
        if (!RenameNoReplace(file.path, path)) return false;
        file.path.clear();
        return true;
    }
    // A name for an unnamed file: straight from the descriptor where the
    // process may, else through its entry in /proc.
    if (linkat(file.fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    const std::string entry = "/proc/self/fd/" + std::to_string(file.fd);
    return linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

bool IsWebAddress(const std::string& address) {
    const std::string lower(ToLowerCase(Text(address)).View());
    return lower.starts_with("http://") || lower.starts_with("https://");
}

FetchedFile::FetchedFile(FetchedFile&& other) noexcept
    : error(std::move(other.error)),
      skipped(other.skipped),
      fileName(std::move(other.fileName)),
      link(std::move(other.link)),
      directory(std::move(other.directory)),
      part(std::exchange(other.part, -1)),
      room(other.room) {}

FetchedFile::~FetchedFile() {
    if (part >= 0) close(part);
}

FetchedFile ReserveFile(const std::string& address, const std::string& directory,
                        const std::function<std::string(int)>& candidate) {
    FetchedFile file;
    file.link = address;
    file.directory = directory;
    if (!IsWebAddress(address)) {
        file.error = Say(QT_TRANSLATE_NOOP("varnoke", "not an http or https link: %1"), address);
        return file;
    }
    Reservation reservation;
    Reserve(address, directory, candidate, reservation);
    file.error = reservation.error;
    file.skipped = reservation.skipped;
    if (reservation.error.empty()) file.fileName = reservation.name;
    file.part = std::exchange(reservation.fd, -1);
    return file;
}

void FetchBody(FetchedFile& file, const std::string& referer, const RoomChooser& choose) {
    Part part{.fd = file.part, .path = file.directory + "/" + file.fileName + std::string(kPartSuffix)};
    FileProgress progress{.name = file.fileName};
    file.error = Fetch(file.link, referer, part, progress, choose);
    file.room = part.origin.room;
    if (file.error.empty()) FinishProgress(progress);
}

std::string FinishFile(FetchedFile& file, const Rewriter& rewrite) {
    const std::string path = file.directory + "/" + file.fileName;
    const std::string partPath = path + std::string(kPartSuffix);
    const FileOrigin origin = ReadOrigin(partPath);
    // The final file records no room.
    const FileOrigin finalOrigin{.link = origin.link, .validator = origin.validator};
    Rewrite rewritten = Rewrite::kUnchanged;
    NewFile output;
    if (rewrite || file.room > 0) {
        struct stat part;
        if (fstat(file.part, &part) != 0) return WriteError(partPath, errno);
        output = CreateNewFile(file.directory, part.st_mode & 07777);
        if (output.fd < 0) return WriteError(path, errno);
        if (rewrite) rewritten = rewrite(file.part, file.room, output.fd);
        if (rewritten == Rewrite::kFailed) return WriteError(path, errno);
        // The body alone, without the room left before it.
        if (rewritten == Rewrite::kUnchanged && file.room > 0) {
            if (!CopyBytes(file.part, file.room, part.st_size - file.room, output.fd)) return WriteError(path, errno);
            rewritten = Rewrite::kWritten;
        }
    }
    if (rewritten == Rewrite::kWritten) {
        // Recorded before the name is taken: a file under its final name
        // always says where it came from.
        WriteOrigin(path, output.fd, finalOrigin);
        if (!GiveName(output, path)) return WriteError(path, errno);
        unlink(partPath.c_str());
        RemoveOrigin(partPath);
    } else {
        if (!RenameNoReplace(partPath, path)) return WriteError(path, errno);
        MoveOrigin(partPath, path);
        if (origin.room > 0) WriteOrigin(path, file.part, finalOrigin);
    }
    close(std::exchange(file.part, -1));
    return {};
}

DownloadOutcome DownloadFile(const std::string& address, const std::string& referer, const std::string& directory,
                             const std::function<std::string(int)>& candidate) {
    FetchedFile file = ReserveFile(address, directory, candidate);
    if (file.error.empty() && !file.skipped) FetchBody(file, referer);
    if (file.error.empty() && !file.skipped) file.error = FinishFile(file);
    return {.error = std::move(file.error), .skipped = file.skipped, .fileName = std::move(file.fileName)};
}
