/*
 * Starts the program under test as a child process and drives it on the X display through the
 * xdotool command. Window searches are limited to the child's process id, and key input first
 * focuses the window and waits for that focus. WaitUntil polls a condition every 25 ms while
 * running the caller's events, and WaitForWindow polls window searches with it. The process is
 * killed and reaped when its Program goes.
 */
#include "tests/support/program_driver.h"

#include <QCoreApplication>
#include <QThread>

using namespace Qt::StringLiterals;

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 25) {
        if (condition()) return true;
        QCoreApplication::processEvents();
        QThread::msleep(25);
    }
    // Checks one last time after the time runs out, so a condition that became true during the
    // final sleep still counts.
    return condition();
}

QString XdoTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(u"xdotool"_s, arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

Program::Program(const std::string& executable, const QStringList& arguments, const QString& workingDirectory,
                 const QStringList& extraEnvironment) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Forces the xcb platform so the windows appear on the X display that xdotool searches.
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    for (const QString& item : extraEnvironment) {
        const qsizetype equals = item.indexOf(u'=');
        environment.insert(item.left(equals), item.mid(equals + 1));
    }
    process_.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty()) process_.setWorkingDirectory(workingDirectory);
    process_.start(QString::fromStdString(executable), arguments);
    process_.waitForStarted();
}

Program::~Program() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

QStringList Program::Windows(const QString& namePattern, bool onlyVisible) const {
    QStringList arguments{u"search"_s, u"--all"_s, u"--pid"_s, QString::number(process_.processId())};
    if (onlyVisible) arguments << u"--onlyvisible"_s;
    arguments << u"--name"_s << namePattern;
    const QString found = XdoTool(arguments);
    // xdotool prints one window id per line, and empty output becomes an empty list rather than
    // one empty string.
    return found.isEmpty() ? QStringList() : found.split(u'\n');
}

QString Program::WaitForWindow(const QString& namePattern) const {
    QStringList found;
    WaitUntil([&] { return !(found = Windows(namePattern, true)).isEmpty(); });
    return found.isEmpty() ? QString() : found.first();
}

int Program::ExitCode(int milliseconds) {
    // Exit codes of a normal exit are never negative, so -2 and -3 cannot be mistaken for one.
    if (!process_.waitForFinished(milliseconds)) return -2;
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -3;
}

QString Program::StandardError() { return QString::fromUtf8(process_.readAllStandardError()); }

void PressKeys(const QString& window, const QStringList& keys) {
    XdoTool({u"windowfocus"_s, u"--sync"_s, window});
    XdoTool(QStringList{u"key"_s, u"--delay"_s, u"30"_s} + keys);
}

void TypeText(const QString& window, const QString& text) {
    XdoTool({u"windowfocus"_s, u"--sync"_s, window});
    XdoTool({u"type"_s, u"--delay"_s, u"10"_s, text});
}
