/*
 * Stores and reads a file's origin record: link, validator and room in extended attributes, or in
 * a three-line hidden side file when the file system refuses the link attribute. ReadOrigin reads
 * the attributes and turns to the side file only when no link attribute was found. WriteOrigin
 * writes the link attribute first, and how that write fails decides which store is used.
 * MoveOrigin and RemoveOrigin act only on the side file.
 */
#include "cli/origin.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <iterator>

#include "runtime/files.h"

namespace {

constexpr const char* kLinkAttribute = "user.xdg.origin.url";
constexpr const char* kValidatorAttribute = "user.varnoke.validator";
constexpr const char* kRoomAttribute = "user.varnoke.room";
// Links and validators longer than this are not recorded: no resume then.
constexpr size_t kLongestValue = 8192;

std::string Attribute(const std::string& path, const char* name) {
    std::string value(kLongestValue, '\0');
    // A missing attribute, an error, or a value longer than the buffer (lgetxattr fails then) all
    // give "". The "l" form reads a symbolic link itself, not its target.
    const ssize_t length = lgetxattr(path.c_str(), name, value.data(), value.size());
    value.resize(length > 0 ? size_t(length) : 0);
    return value;
}

// ".NAME.origin" in the file's directory.
std::string SidePath(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    // "out/雨.mp3" gives "out/.雨.mp3.origin"; "x" gives ".x.origin".
    return path.substr(0, name) + "." + path.substr(name) + ".origin";
}

bool WriteSideFile(const std::string& path, const FileOrigin& origin) {
    const std::string side = SidePath(path), written = side + ".new";
    // The record is written to a ".new" file and then renamed, so a reader sees either the old
    // side file or the whole new one. O_NOFOLLOW refuses a symbolic link at that name.
    const int fd = open(written.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool whole = WriteAll(
        fd, origin.link + "\n" + origin.validator + "\n" + (origin.room > 0 ? std::to_string(origin.room) + "\n" : ""));
    return close(fd) == 0 && whole && rename(written.c_str(), side.c_str()) == 0;
}

// An empty value removes the attribute.
bool SetOrRemove(int fd, const char* name, const std::string& value) {
    // Removing an attribute that is not there (ENODATA) counts as success.
    if (value.empty()) return fremovexattr(fd, name) == 0 || errno == ENODATA;
    return fsetxattr(fd, name, value.data(), value.size(), 0) == 0;
}

// The room as recorded: 0 unless it is a whole number of bytes.
int64_t RoomNumber(const std::string& text) {
    int64_t room = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), room);
    // The whole text must be a positive number: "4096" gives 4096, while "12x", "" and "-3" give
    // 0.
    return error == std::errc() && end == text.data() + text.size() && room > 0 ? room : 0;
}

}  // namespace

FileOrigin ReadOrigin(const std::string& path) {
    FileOrigin origin{Attribute(path, kLinkAttribute), Attribute(path, kValidatorAttribute)};
    std::string room = Attribute(path, kRoomAttribute);
    if (origin.link.empty()) {
        std::ifstream side(SidePath(path));
        std::getline(side, origin.link);
        std::getline(side, origin.validator);
        std::getline(side, room);
    }
    origin.room = RoomNumber(room);
    return origin;
}

bool WriteOrigin(const std::string& path, int fd, const FileOrigin& origin) {
    // A newline would break the side file's line layout, and a value over kLongestValue could not
    // be read back by Attribute; such records are refused with false.
    if (origin.link.size() > kLongestValue || origin.validator.size() > kLongestValue ||
        origin.link.find('\n') != std::string::npos || origin.validator.find('\n') != std::string::npos)
        return false;
    if (fsetxattr(fd, kLinkAttribute, origin.link.data(), origin.link.size(), 0) != 0)
        return (errno == ENOTSUP || errno == EPERM) && WriteSideFile(path, origin);
    return SetOrRemove(fd, kValidatorAttribute, origin.validator) &&
           SetOrRemove(fd, kRoomAttribute, origin.room > 0 ? std::to_string(origin.room) : "");
}

void MoveOrigin(const std::string& from, const std::string& to) {
    // Attributes move with the file itself; only a file beside it needs a rename.
    rename(SidePath(from).c_str(), SidePath(to).c_str());
}

void RemoveOrigin(const std::string& path) { unlink(SidePath(path).c_str()); }
