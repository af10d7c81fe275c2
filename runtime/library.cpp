#include "runtime/library.h"

#include <array>
#include <atomic>
#include <mutex>

#include "runtime/fatal.h"
#include "runtime/library_search.h"

namespace {

struct BindingRecord {
    LoadedLibrary library;
    void* address = nullptr;
};
std::array<BindingRecord, kLibraryEntryCount> records;  // under bindingLock
// The bound entries' addresses, read without the lock once set.
std::array<std::atomic<void*>, kLibraryEntryCount> boundAddresses;
// Recursive: a failed binding ends in FatalError, which releases the
// libraries on the same thread.
std::recursive_mutex bindingLock;

[[noreturn]] void BindingFailed(const LibraryFunction& function) { FatalError(0, BindingFailureMessage(function)); }

BindingRecord Bind(const LibraryFunction& function) {
    if (function.libraryFile.empty()) {
        for (std::string_view candidate : kSystemSearchOrder) {
            LoadedLibrary library = LoadLibraryFile(candidate);
            if (!library.Loaded()) continue;
            if (void* address = ExportAddress(library, function.exportName)) return {library, address};
            ReleaseLibrary(library);
        }
        BindingFailed(function);
    }
    LoadedLibrary library = LoadLibraryFile(function.libraryFile);
    if (!library.Loaded()) BindingFailed(function);
    void* address = ExportAddress(library, function.exportName);
    if (address == nullptr) {
        ReleaseLibrary(library);
        BindingFailed(function);
    }
    return {library, address};
}

}  // namespace

std::span<const LibraryFunction, kLibraryEntryCount> LibraryFunctionTable() { return kLibraryFunctions; }

std::string BindingFailureMessage(const LibraryFunction& function) {
    std::string message = "无法找到指定DLL库文件";
    if (!function.libraryFile.empty()) {
        message += "“";
        message += function.libraryFile;
        message += "”";
    }
    message += "中的输出命令“";
    message += function.exportName;
    message += "”";
    return message;
}

void* BoundAddress(LibraryEntry entry) {
    if (void* address = boundAddresses[entry].load(std::memory_order_acquire)) return address;
    const std::lock_guard hold(bindingLock);
    BindingRecord& record = records[entry];
    if (record.address == nullptr) {
        record = Bind(kLibraryFunctions[entry]);
        boundAddresses[entry].store(record.address, std::memory_order_release);
    }
    return record.address;
}

void ReleaseBoundLibraries() {
    const std::lock_guard hold(bindingLock);
    for (int entry = 0; entry < kLibraryEntryCount; ++entry) {
        boundAddresses[entry].store(nullptr, std::memory_order_release);
        ReleaseLibrary(records[entry].library);
        records[entry].address = nullptr;
    }
}
