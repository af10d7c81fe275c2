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
// Recursive: a library's own start-up may call back into the binding.
std::recursive_mutex bindingLock;

// The record of the bound export; an empty one when no library has it.
BindingRecord Bind(const LibraryFunction& function) {
    if (function.libraryFile.empty()) {
        for (std::string_view candidate : kSystemSearchOrder) {
            LoadedLibrary library = LoadLibraryFile(candidate);
            if (!library.Loaded()) continue;
            if (void* address = ExportAddress(library, function.exportName)) return {library, address};
            ReleaseLibrary(library);
        }
        return {};
    }
    LoadedLibrary library = LoadLibraryFile(function.libraryFile);
    if (!library.Loaded()) return {};
    void* address = ExportAddress(library, function.exportName);
    if (address == nullptr) ReleaseLibrary(library);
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
    void* address;
    {
        const std::lock_guard hold(bindingLock);
        BindingRecord& record = records[entry];
        if (record.address == nullptr) {
            record = Bind(kLibraryFunctions[entry]);
            boundAddresses[entry].store(record.address, std::memory_order_release);
        }
        address = record.address;
    }
    // Reported with the lock let go: the report may be shown on another
    // thread, which releases the libraries afterwards.
    if (address == nullptr) FatalError(0, BindingFailureMessage(kLibraryFunctions[entry]));
    return address;
}

void ReleaseBoundLibraries() {
    const std::lock_guard hold(bindingLock);
    for (int entry = 0; entry < kLibraryEntryCount; ++entry) {
        boundAddresses[entry].store(nullptr, std::memory_order_release);
        ReleaseLibrary(records[entry].library);
        records[entry].address = nullptr;
    }
}
