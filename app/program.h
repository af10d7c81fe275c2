// The program's window run: start-up, the message loop and the shutdown.
#pragma once

// Starts as RunWithWindows does (the fatal error box, the deployed and
// attached skin), makes the program directory the current directory,
// registers ReleaseSoundFields as the shutdown routine, creates and shows
// MainWindow and runs the message loop until the last window is gone. Then
// it runs the shutdown routine and ends the run as RunWithWindows does,
// returning 0. A fatal error on the way ends the process with exit code -1
// instead.
int ProgramMain(int argc, char** argv);
