// The program built without its window: the command line alone.
#include "cli/command_line.h"

int main(int argc, char** argv) { return CommandLineMain(argc, argv); }
