#include "runtime/fatal.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "runtime/library.h"

namespace {
std::atomic<FatalReporter> installedReporter = nullptr;
std::atomic<FatalReportWriter> installedWriter = nullptr;
ShutdownRoutine shutdownSlot = nullptr;
// The thread whose fatal error is being reported; none until the first.
std::atomic<std::thread::id> failingThread{};
}  // namespace

std::string FatalReportText(int code, std::string_view message) {
    std::string report = "运行时出错!\r\n\r\n";
    if (code != 0) {
        report += "错误代码：";
        report += std::to_string(code);
        report += "\r\n\r\n";
    }
    report += "错误信息：";
    report += message;
    report += "\r\n";
    return report;
}

void FatalError(int code, std::string_view message) {
    const std::thread::id self = std::this_thread::get_id();
    // The reporter's thread, the UI thread, is the process's first.
    const bool onMainThread = gettid() == getpid();
    std::thread::id none{};
    if (!failingThread.compare_exchange_strong(none, self)) {
        // A fatal error within the report (the reporter failing, or the
        // main thread while it shows another thread's report) ends the
        // process; any other thread waits while the first error ends it.
        if (none == self || onMainThread) EndAfterFatalReport();
        for (;;) pause();
    }
    const std::string report = FatalReportText(code, message);
    if (const FatalReportWriter writer = installedWriter.load()) {
        writer(code, message);
    } else {
        std::fwrite(report.data(), 1, report.size(), stderr);
        std::fflush(stderr);
    }
    const FatalReporter reporter = installedReporter.load();
    if (reporter != nullptr) reporter(report);
    // Another thread may be running a bound library's code: only the main
    // thread releases them. No destructors run: the state that failed may be
    // what they would touch.
    if (!onMainThread) std::_Exit(-1);
    EndAfterFatalReport();
}

void EndAfterFatalReport() {
    shutdownSlot = nullptr;
    ReleaseBoundLibraries();
    std::_Exit(-1);
}

void FatalOutOfMemory(int64_t bytesAskedFor) {
    FatalError(0, "分配 " + std::to_string(bytesAskedFor) + " 字节内存失败!");
}

void SetFatalReporter(FatalReporter reporter) { installedReporter = reporter; }

void SetFatalReportWriter(FatalReportWriter writer) { installedWriter = writer; }

void RegisterShutdownRoutine(ShutdownRoutine routine) { shutdownSlot = routine; }

void RunShutdownRoutine() {
    ShutdownRoutine routine = shutdownSlot;
    shutdownSlot = nullptr;
    if (routine != nullptr) routine();
}
