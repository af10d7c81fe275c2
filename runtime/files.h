// Writing files whole and making directories, going on where the system
// call stops short.
//
//   if (!MakeDirectories(HostPath("C:\\Windows"))) ...
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Writes all the bytes to the open file, going on after interruptions and
// short writes; false when a write fails (errno tells why).
bool WriteAll(int file, std::string_view bytes);

// Copies `size` bytes of the open file `from`, from `offset` on, to the
// open file `to` at its current position: in the kernel (copy_file_range)
// where the file systems allow it, else through a buffer of 1 MiB. False
// when a read or write fails or `from` ends early (errno tells why).
bool CopyBytes(int from, int64_t offset, int64_t size, int to);

// Whether the path names a regular file (or a link to one).
bool IsRegularFile(const std::string& path);

// Creates the directory and its parents where missing; true when it exists.
bool MakeDirectories(const std::string& path);
