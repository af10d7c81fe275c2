// Loading a library by its Windows file name, as the program's calls name
// it. Resolution of a name:
//   - a Windows system library name (compared without regard to letter case):
//     the program's own built-in module of that name, never a file on disk;
//   - a name without a colon: the file in the program directory, then in the
//     Windows directory of drive C, then dlopen's own search of the bare name;
//   - a name with a colon: the path as written, on drive C.
//
//   LoadedLibrary kernel = LoadLibraryFile("Kernel32.dll");
//   void* convert = ExportAddress(kernel, "MultiByteToWideChar");
#pragma once

#include <span>
#include <string_view>

#include "platform/builtin_export.h"

// The system libraries searched, in this order, for an export whose entry
// names no library file.
inline constexpr std::string_view kSystemSearchOrder[] = {
    "Kernel32.dll", "Gdi32.dll", "User32.dll", "Advapi32.dll", "Mpr.dll", "Shell32.dll",
};

struct BuiltinModule;

// A loaded library: one of the built-in ones, with the handle of its module
// file if it has one, or a library loaded by dlopen. Copies share the load;
// ReleaseLibrary releases it once.
struct LoadedLibrary {
    const BuiltinModule* builtin = nullptr;
    void* handle = nullptr;
    std::span<const BuiltinExport> exports = {};
    bool Loaded() const { return builtin != nullptr || handle != nullptr; }
};

// The library, not loaded (Loaded() false) when no file of that name loads.
LoadedLibrary LoadLibraryFile(std::string_view fileName);

// The export's address, or null.
void* ExportAddress(const LoadedLibrary& library, std::string_view exportName);

// Releases what the load holds and empties the record.
void ReleaseLibrary(LoadedLibrary& library);
