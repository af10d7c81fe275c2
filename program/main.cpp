// The one entry point above both front ends.
#include "cli/command_line.h"
#if VARNOKE_GUI
#include "app/program.h"
#endif

// Any argument means the command line, which needs no display; Qt's own
// options (-platform, -style and the like) therefore never reach the window.
// Without arguments the program is its window, or, built without one, the
// command line telling its usage.
int main(int argc, char** argv) {
#if VARNOKE_GUI
    if (argc == 1) return ProgramMain(argc, argv);
#endif
    return CommandLineMain(argc, argv);
}
