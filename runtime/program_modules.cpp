#include "runtime/program_modules.h"

#include <dlfcn.h>

#include <fstream>
#include <string>

#include "runtime/files.h"
#include "runtime/paths.h"

namespace {

// The directory the marker beside the program names, or empty.
std::string BuildModuleDirectory(const std::string& programDirectory) {
    std::ifstream marker(programDirectory + "/" + std::string(kBuildModulesMarker));
    std::string directory;
    std::getline(marker, directory);
    return directory;
}

}  // namespace

ProgramModule OpenProgramModule(std::string_view file, const char* exportName) {
    const std::string directory = ProgramDirectory();
    const std::string name(file);
    const std::string built = BuildModuleDirectory(directory);
    for (const std::string& path :
         {directory + "/" + name, directory + "/" VARNOKE_INSTALLED_MODULE_DIRECTORY "/" + name,
          built.empty() ? std::string() : built + "/" + name}) {
        if (!IsRegularFile(path)) continue;
        // Bound lazily, as plug-ins are: a module that brings a large library
        // need not resolve all of it before its first use.
        void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
        if (handle == nullptr) continue;
        if (void* address = dlsym(handle, exportName)) return {handle, address};
        dlclose(handle);
    }
    return {};
}
