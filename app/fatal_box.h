// The message box in which a fatal error reaches the user.
#pragma once

#include <functional>
#include <string>

// One box without an owner window, titled "错误", with the error icon and a
// single OK button, showing the report (UTF-8) as plain text; returns when
// the user has closed it. Installed with SetFatalReporter once the
// application object exists.
//
// Called on a worker thread, it hands the report over to the UI thread,
// which shows the box and ends the process, and never returns; when the UI
// thread is blocked in WaitForWorker it returns at once instead, without a
// box, and the worker's FatalError ends the process.
void ShowFatalErrorBox(const std::string& reportUtf8);

// Runs `wait`, which blocks the UI thread until a worker has ended, so that
// a worker's fatal error meanwhile cannot wait for the UI thread: a report
// already handed over is shown first (and the process ends), and one that
// comes during the wait ends the process without a box.
void WaitForWorker(const std::function<void()>& wait);
