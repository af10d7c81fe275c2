// Where a downloaded file came from, kept on the file itself: the link in
// the freedesktop attribute "user.xdg.origin.url" that browsers and download
// tools use, and the response's validator (its ETag, else its
// Last-Modified) in "user.varnoke.validator". Renaming the file keeps them.
//
//   WriteOrigin(fd, {.link = "http://cdn.example/1.mp3", .validator = "\"v1\""});
//   ReadOrigin("out/雨.mp3").link == "http://cdn.example/1.mp3"
#pragma once

#include <string>

struct FileOrigin {
    std::string link{};       // empty: none recorded
    std::string validator{};  // empty: the server gave none
};

// What the file records; empty fields for what it does not, and for a file
// system without extended attributes.
FileOrigin ReadOrigin(const std::string& path);
FileOrigin ReadOrigin(int fd);

// Records the origin on the open file; false when the file system keeps no
// extended attributes (errno tells why).
bool WriteOrigin(int fd, const FileOrigin& origin);
