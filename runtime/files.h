// Writing files whole and making directories, going on where the system
// call stops short.
//
//   if (!MakeDirectories(HostPath("C:\\Windows"))) ...
#pragma once

#include <string>
#include <string_view>

// Writes all the bytes to the open file, going on after interruptions and
// short writes; false when a write fails (errno tells why).
bool WriteAll(int file, std::string_view bytes);

// Whether the path names a regular file (or a link to one).
bool IsRegularFile(const std::string& path);

// Creates the directory and its parents where missing; true when it exists.
bool MakeDirectories(const std::string& path);
