// The real executable, started as a user would start it, and the display
// driven as a user would drive it, through xdotool.
//
//   RealProgram program(VARNOKE_EXECUTABLE);
//   const QString window = program.WaitForWindow(kMainWindowName);
//   PressKeys(window, {u"Escape"_s});
//   program.ExitCode();   // 0
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// The main window's name, as xdotool's search takes it.
inline const QString kMainWindowName = QStringLiteral(u"^Varnoke - www\\.varnoke\\.example$");

// Polls `condition`, letting this process's events run meanwhile, for up to
// `milliseconds`; its last value.
bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 20000);

// xdotool's output, trimmed.
QString XdoTool(const QStringList& arguments);

// Sends keys, or types text, to the window the way a user at its keyboard
// would.
void PressKeys(const QString& window, const QStringList& keys);
void TypeText(const QString& window, const QString& text);

// One start of the program, on the xcb platform, in the environment of the
// test process; killed if it still runs when the object goes.
class RealProgram {
   public:
    explicit RealProgram(const std::string& executable);
    ~RealProgram();
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // The windows of this process whose name matches, mapped or not.
    QStringList Windows(const QString& namePattern, bool onlyVisible = false) const;
    // The first mapped one, once there is one; empty after twenty seconds.
    QString WaitForWindow(const QString& namePattern) const;

    bool Running() const { return process_.state() == QProcess::Running; }
    // The exit code as a parent sees it, -2 when the program did not end
    // within `milliseconds`, -3 when it crashed.
    int ExitCode(int milliseconds = 20000);
    QString StandardError() { return QString::fromUtf8(process_.readAllStandardError()); }

   private:
    QProcess process_;
};
