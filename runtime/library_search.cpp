#include "runtime/library_search.h"

#include <dlfcn.h>

#include <string>

#include "platform/kernel32.h"
#include "runtime/files.h"
#include "runtime/paths.h"
#include "runtime/program_modules.h"

// A module the program carries in place of a Windows system library: its
// exports are in the program itself, or in a module file of the program's
// own that is loaded when the library is (the HTTP layer).
struct BuiltinModule {
    std::string_view fileName;  // lower case, as "kernel32.dll"
    std::span<const BuiltinExport> exports;
    std::string_view moduleFile = {};  // a program module, as "varnoke_wininet.so"
};

namespace {

void* Exported(auto function) { return reinterpret_cast<void*>(function); }

const BuiltinExport kKernel32Exports[] = {
    {"MultiByteToWideChar", Exported(&MultiByteToWideChar)},
    {"WideCharToMultiByte", Exported(&WideCharToMultiByte)},
};
// The other system libraries the search may name export nothing the
// program uses.
const BuiltinModule kBuiltinModules[] = {
    {"kernel32.dll", kKernel32Exports},
    {"wininet.dll", {}, "varnoke_wininet.so"},
    {"gdi32.dll", {}},
    {"user32.dll", {}},
    {"advapi32.dll", {}},
    {"mpr.dll", {}},
    {"shell32.dll", {}},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

const BuiltinModule* FindBuiltin(std::string_view fileName) {
    for (const BuiltinModule& module : kBuiltinModules)
        if (SameNameIgnoringCase(module.fileName, fileName)) return &module;
    return nullptr;
}

void* OpenFile(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }

using ModuleExportsFn = const BuiltinExport*(size_t* count);

// The HTTP layer, the one built-in module kept in a module file of its own;
// WininetExports lists its operations.
LoadedLibrary LoadModuleFile(const BuiltinModule& builtin) {
    const ProgramModule module = OpenProgramModule(builtin.moduleFile, "WininetExports");
    if (module.address == nullptr) return {};
    size_t count = 0;
    const BuiltinExport* first = reinterpret_cast<ModuleExportsFn*>(module.address)(&count);
    return {&builtin, module.handle, {first, count}};
}

}  // namespace

LoadedLibrary LoadLibraryFile(std::string_view fileName) {
    if (const BuiltinModule* builtin = FindBuiltin(fileName)) {
        if (!builtin->moduleFile.empty()) return LoadModuleFile(*builtin);
        return {builtin, nullptr, builtin->exports};
    }
    if (fileName.find(':') != std::string_view::npos) return {nullptr, OpenFile(HostPath(fileName))};
    const std::string name(fileName);
    for (const std::string& directory : {ProgramDirectory(), HostPath("C:\\Windows")}) {
        const std::string path = directory + "/" + name;
        if (IsRegularFile(path))
            if (void* handle = OpenFile(path)) return {nullptr, handle};
    }
    return {nullptr, OpenFile(name)};
}

void* ExportAddress(const LoadedLibrary& library, std::string_view exportName) {
    if (library.builtin != nullptr) {
        for (const BuiltinExport& entry : library.exports)
            if (entry.name == exportName) return entry.address;
        return nullptr;
    }
    return dlsym(library.handle, std::string(exportName).c_str());
}

void ReleaseLibrary(LoadedLibrary& library) {
    if (library.handle != nullptr) dlclose(library.handle);
    library = {};
}
