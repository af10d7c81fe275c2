// A desktop of a test's own, started as users' desktops start it: an X
// server and, on it, a window manager (GNOME's mutter, Xfce's xfwm4, KDE's
// kwin) or a Wayland compositor (weston, mutter) whose output is a window of
// that X server, so that one screenshot and one pointer serve every kind.
// Programs on it get Qt's GTK platform theme and a desktop font of Cantarell
// 11, or on kwin Qt's KDE theme and Noto Sans 11.
//
//   Desktop desktop(Desktop::Kind::Weston);
//   ASSERT_TRUE(desktop.Ready());
//   Program program(VARNOKE_EXECUTABLE, {}, {}, desktop.ProgramEnvironment());
//   const QImage shot = desktop.Screenshot();
//   desktop.Click(QPoint(100, 200));
#pragma once

#include <QImage>
#include <QMargins>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class Desktop {
   public:
    enum class Kind { BareX, MutterX11, Xfwm4, KWinX11, Weston, MutterWayland };

    explicit Desktop(Kind kind);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Whether the X server and the window manager or compositor came up.
    bool Ready() const { return ready_; }
    bool Wayland() const { return kind_ == Kind::Weston || kind_ == Kind::MutterWayland; }
    // "NAME=value" items for a program to run on this desktop.
    QStringList ProgramEnvironment() const;
    // The X server's display name, ":N".
    QString DisplayName() const;

    // The whole screen as the X server holds it.
    QImage Screenshot() const;
    // An X window's client area, in screen coordinates, and the frame the
    // window manager reports around it (_NET_FRAME_EXTENTS).
    QRect ClientGeometry(unsigned window) const;
    QMargins FrameExtents(unsigned window) const;
    // The window an X window is transient for (WM_TRANSIENT_FOR); 0 if none.
    unsigned TransientFor(unsigned window) const;

    // xdotool on this desktop's X server.
    QString XdoTool(const QStringList& arguments) const;
    void Click(QPoint point) const;
    void Keys(const QStringList& keys) const;
    void Type(const QString& text) const;

   private:
    bool StartXServer();
    bool StartSession();

    Kind kind_;
    int display_ = 0;
    bool ready_ = false;
    QTemporaryDir home_;
    QProcess xServer_, session_;
    struct XConnection;
    std::unique_ptr<XConnection> x_;
};
