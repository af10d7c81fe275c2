#include "app/fatal_box.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

void ShowFatalErrorBox(const std::string& reportUtf8) {
    // A fetch's worker thread can fail too; boxes live on the UI thread.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&reportUtf8] { ShowFatalErrorBox(reportUtf8); },
            Qt::BlockingQueuedConnection);
        return;
    }
    // The report's line breaks are "\r\n"; a Qt label breaks on "\n" alone.
    QString report = QString::fromStdString(reportUtf8);
    report.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(QMessageBox::Critical, QStringLiteral(u"错误"), report, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}
