// Calling the import table's functions: each entry is bound by library file
// and export name at its first call (library_search.h says how a file name
// is found), and the binding record holds the loaded library and the
// export's address for the rest of the run. An entry that names no library
// file takes the first of kSystemSearchOrder that has the export. A failed
// binding is FatalError code 0 with the binding message.
//
//   auto* convert = BoundFunction<MultiByteToWideCharFn>(kMultiByteToWideChar);
#pragma once

#include <span>
#include <string>

#include "runtime/import_table.h"

// kLibraryFunctions as a span, numbered from 0 as LibraryEntry.
std::span<const LibraryFunction, kLibraryEntryCount> LibraryFunctionTable();

// The message of a failed binding: "无法找到指定DLL库文件“<file>”中的输出命令“<export>”",
// without the file part when the entry names no library file.
std::string BindingFailureMessage(const LibraryFunction& function);

// The export's address, binding the entry first if this is its first call.
// Any thread may call it; an entry is bound once.
void* BoundAddress(LibraryEntry entry);

// Every call goes through a pointer of the export's exact C++ type. Arguments
// are passed in registers and the caller restores its own stack on this
// platform, so an unbalanced stack after the call cannot occur and needs no
// check.
template <typename Function>
Function* BoundFunction(LibraryEntry entry) {
    return reinterpret_cast<Function*>(BoundAddress(entry));
}

// Releases every library a binding record holds, one release per bound
// entry, and empties the records; a later call binds afresh.
void ReleaseBoundLibraries();
