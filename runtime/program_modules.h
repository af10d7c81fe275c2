// The module files of the program's own: the HTTP layer and the browser
// box, each loaded at its first use so that start-up pays for neither.
//
// A module is looked for, in this order:
//   - beside the program (a build puts the program and its modules in one
//     directory);
//   - in the installed layout's private module directory,
//     PREFIX/lib/varnoke/modules for a program in PREFIX/bin;
//   - in the directory named by the file "varnoke-build-modules" beside the
//     program, which a build writes beside its test and benchmark programs
//     and an install never copies.
// No path of the machine the program was built on is part of it.
//
//   ProgramModule module = OpenProgramModule("varnoke_browser.so", "CreateBrowserBox");
#pragma once

#include <string_view>

// The first module file found that has the export, and the export's
// address; both null when none has it, and then nothing stays loaded.
struct ProgramModule {
    void* handle = nullptr;
    void* address = nullptr;
};
ProgramModule OpenProgramModule(std::string_view file, const char* exportName);

// The name of the file that points a program in a build tree at the
// build's modules.
inline constexpr std::string_view kBuildModulesMarker = "varnoke-build-modules";
