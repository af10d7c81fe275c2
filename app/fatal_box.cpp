#include "app/fatal_box.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

#include <mutex>
#include <optional>

#include "runtime/fatal.h"

namespace {

std::mutex handOverLock;
std::optional<std::string> handedOver;  // a worker's report for the UI thread
bool uiThreadBlocked = false;           // in WaitForWorker

void ShowBox(const std::string& reportUtf8) {
    // The report's line breaks are "\r\n"; a Qt label breaks on "\n" alone.
    QString report = QString::fromStdString(reportUtf8);
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral(u"错误"), report, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// On the UI thread: the worker's report, and the end of the process.
void ShowHandedOverReport() {
    std::optional<std::string> report;
    {
        const std::lock_guard hold(handOverLock);
        report = handedOver;
    }
    if (!report) return;
    ShowBox(*report);
    EndAfterFatalReport();
}

}  // namespace

void ShowFatalErrorBox(const std::string& reportUtf8) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) return ShowBox(reportUtf8);
    {
        const std::lock_guard hold(handOverLock);
        if (uiThreadBlocked) return;
        handedOver = reportUtf8;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), ShowHandedOverReport, Qt::QueuedConnection);
    // The UI thread ends the process once the box is closed.
    for (;;) pause();
}

void WaitForWorker(const std::function<void()>& wait) {
    bool reportWaiting;
    {
        const std::lock_guard hold(handOverLock);
        reportWaiting = handedOver.has_value();
        uiThreadBlocked = !reportWaiting;
    }
    if (reportWaiting) ShowHandedOverReport();
    wait();
    const std::lock_guard hold(handOverLock);
    uiThreadBlocked = false;
}
