/*
 * Runs the window program inside RunWithWindows. It switches to the program directory, shows the
 * main window and blocks in the event loop until the application quits, then runs the registered
 * shutdown routine.
 */
#include "app/program.h"

#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include "app/main_window.h"
#include "app/startup.h"
#include "runtime/fatal.h"
#include "runtime/paths.h"
#include "sound/fields.h"

int ProgramMain(int argc, char** argv) {
    return RunWithWindows(argc, argv, {}, [] {
        // Nothing depends on it succeeding: every path the program uses is absolute.
        [[maybe_unused]] const int changed = chdir(ProgramDirectory().c_str());
        RegisterShutdownRoutine(ReleaseSoundFields);
        QWidget* mainWindow = CreateMainWindow();
        // A missing or incomplete main window description is a fatal error, so the run ends here.
        if (mainWindow == nullptr) FatalError(0, "载入启动窗口失败");
        mainWindow->show();
        QApplication::exec();
        RunShutdownRoutine();
        return 0;
    });
}
