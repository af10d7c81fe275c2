#include "app/startup.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>
#include <cstdio>
#include <cstdlib>

#include "app/chinese.h"
#include "app/deploy.h"
#include "app/descriptions.h"
#include "app/embedded_files.h"
#include "app/fatal_box.h"
#include "app/listen/browser_box.h"
#include "app/listen/listen_window.h"
#include "runtime/fatal.h"
#include "runtime/library.h"

int RunWithWindows(int& argc, char** argv, const WindowRunOptions& options, const std::function<int()>& run) {
    PrepareListenWindow();
    QApplication application(argc, argv);
    QTranslator qtTexts;
    UseSimplifiedChinese(qtTexts);
    if (options.fatalErrorBox) SetFatalReporter(ShowFatalErrorBox);
    QApplication::setQuitOnLastWindowClosed(options.quitOnLastWindowClosed);
    QApplication::setWindowIcon(ProgramIcon());
    QApplication::setDesktopFileName(QStringLiteral(VARNOKE_APP_ID));
    LoadWindowDescriptions();
    if (options.deploySkin) DeploySkin();

    const int result = run();
    // The web engine's teardown at exit races its own threads: with Qt 6.8
    // one of them now and then calls into memory already freed, and the
    // process dies of it after its work is done. A run that loaded the
    // engine ends here instead, its output flushed: the program has nothing
    // left to write by now, and the engine's helper processes end by
    // themselves once it is gone.
    if (WebEngineLoaded()) {
        std::fflush(nullptr);
        std::_Exit(result);
    }

    FreeWindowDescriptions();
    ReleaseBoundLibraries();
    // No box can be shown once the application object is gone.
    if (options.fatalErrorBox) SetFatalReporter(nullptr);
    return result;
}
