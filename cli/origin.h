// Where a downloaded file came from, kept with the file: the link in the
// freedesktop attribute "user.xdg.origin.url" that browsers and download
// tools use, the response's validator (its ETag, else its Last-Modified) in
// "user.varnoke.validator", and for a .part the bytes left free before the
// body for its tags in "user.varnoke.room". On a file system without
// extended attributes (FAT, exFAT) they go to a hidden file beside it,
// ".NAME.origin", which MoveOrigin carries along when the file is renamed.
//
//   WriteOrigin("out/雨.mp3.part", fd, {.link = "http://cdn.example/1.mp3", .validator = "\"v1\""});
//   ReadOrigin("out/雨.mp3.part").link == "http://cdn.example/1.mp3"
#pragma once

#include <cstdint>
#include <string>

struct FileOrigin {
    std::string link{};       // empty: none recorded
    std::string validator{};  // empty: the server gave none
    int64_t room = 0;         // the body starts this many bytes into the file
};

// What the file at the path records; empty fields for what it does not.
FileOrigin ReadOrigin(const std::string& path);

// Records the origin of the file at the path, open as `fd`; false when
// neither the attributes nor the file beside it could be written.
bool WriteOrigin(const std::string& path, int fd, const FileOrigin& origin);

// Carries the record along after the file was renamed from `from` to `to`.
void MoveOrigin(const std::string& from, const std::string& to);

// Removes the record beside a file that was removed.
void RemoveOrigin(const std::string& path);
