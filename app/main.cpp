#include "app/program.h"
#include "cli/command_line.h"

// With arguments the program is its command line, which needs no display;
// without, it is the window.
int main(int argc, char** argv) { return argc > 1 ? CommandLineMain(argc, argv) : ProgramMain(argc, argv); }
