// The real executable, started as a user would start it and driven through
// the display with xdotool.
//
//   Program program(VARNOKE_EXECUTABLE);
//   const QString window = program.WaitForWindow(u"^Varnoke - "_s);
//   TypeText(window, u"http://127.0.0.1:8080/sound/7"_s);
//   PressKeys(window, {u"Tab"_s, u"space"_s});
//   program.ExitCode();   // once it ended
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The main window's name, as xdotool's search takes it.
inline const QString kMainWindowName = QStringLiteral(u"^Varnoke - www\\.varnoke\\.example$");

// Runs the event loop until `condition` holds or the time passed; whether it
// holds.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

// xdotool's standard output, trimmed.
QString XdoTool(const QStringList& arguments);

// One start of a program on the display, killed when the object goes.
class Program {
   public:
    // `executable` with `arguments`, from `workingDirectory` (the caller's
    // when empty), in the caller's environment with `extraEnvironment`
    // ("NAME=value" items) on top.
    explicit Program(const std::string& executable, const QStringList& arguments = {},
                     const QString& workingDirectory = {}, const QStringList& extraEnvironment = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 ProcessId() const { return process_.processId(); }
    // The windows of this process whose name matches, mapped or not.
    QStringList Windows(const QString& namePattern, bool onlyVisible = false) const;
    // The first visible window whose name matches; empty when none showed.
    QString WaitForWindow(const QString& namePattern) const;

    bool Running() const { return process_.state() == QProcess::Running; }
    // The exit code as a parent sees it, -2 when the program did not end
    // within `milliseconds`, -3 when it crashed.
    int ExitCode(int milliseconds = 20000);
    QString StandardError();

   private:
    QProcess process_;
};

// Sends keys to the window the way a user at its keyboard would.
void PressKeys(const QString& window, const QStringList& keys);
void TypeText(const QString& window, const QString& text);
