// How every run with windows starts and ends: the program's own, the window
// tests' and the window benchmarks', so that a new start-up step reaches
// all of them.
//
//   return RunWithWindows(argc, argv, {}, [] { return ShowMainWindowAndWait(); });
#pragma once

#include <functional>

struct WindowRunOptions {
    // A fatal error is shown in a box (the program); otherwise it only goes
    // to standard error, where no test or benchmark waits on a box.
    bool fatalErrorBox = true;
    // The skin engine is deployed to drive C and attached before `run`.
    bool deploySkin = true;
    // The application quits when its last window closes.
    bool quitOnLastWindowClosed = true;
};

// Prepares the process for the listen window's browser, creates the
// application, installs the fatal error box when asked, names the program's
// icon and desktop entry, loads the window descriptions and deploys the skin
// when asked. Then runs `run`; afterwards frees the descriptions, releases
// every bound library and returns what `run` returned. A run that loaded the
// web engine ends the process instead, with what `run` returned as its exit
// code, its standard streams flushed and nothing torn down. A fatal error on
// the way ends the process with exit code -1 instead.
int RunWithWindows(int& argc, char** argv, const WindowRunOptions& options, const std::function<int()>& run);
