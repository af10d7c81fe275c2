#include "tests/desktop/desktop_session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <xcb/xcb.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "tests/support/program_driver.h"

using namespace Qt::StringLiterals;

namespace {

// The screen the program sees. A compositor's output window covers that
// much of its X server, whose screen is taller: the pointer can leave the
// output window and enter it again, which the compositor needs to follow it.
constexpr int kScreenWidth = 1280, kScreenHeight = 1024, kBelowOutput = 64;

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&free)>;

// Writes a configuration file of the session, making its folder.
bool WriteFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

}  // namespace

struct Desktop::XConnection {
    xcb_connection_t* connection;
    xcb_window_t root;

    explicit XConnection(const QByteArray& display) : connection(xcb_connect(display.constData(), nullptr)), root(0) {
        if (!xcb_connection_has_error(connection))
            root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    ~XConnection() { xcb_disconnect(connection); }

    xcb_atom_t Atom(const char* name) const {
        Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, strlen(name), name), nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The 32-bit items of a window's property; empty when it has none.
    std::vector<uint32_t> Cardinals(xcb_window_t window, const char* name, xcb_atom_t type) const {
        Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection, xcb_get_property(connection, 0, window, Atom(name), type, 0, 64),
                                   nullptr),
            &free);
        if (!reply || reply->format != 32) return {};
        const auto* items = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(items, items + xcb_get_property_value_length(reply.get()) / 4);
    }
};

Desktop::Desktop(Kind kind) : kind_(kind) { ready_ = home_.isValid() && StartXServer() && StartSession(); }

Desktop::~Desktop() {
    // The session's whole process group: dbus-run-session leaves its bus
    // running when it is ended alone.
    if (session_.state() != QProcess::NotRunning) {
        ::kill(-pid_t(session_.processId()), SIGTERM);
        if (!session_.waitForFinished(5000)) ::kill(-pid_t(session_.processId()), SIGKILL);
        session_.waitForFinished();
    }
    xServer_.terminate();
    if (!xServer_.waitForFinished(5000)) xServer_.kill();
    xServer_.waitForFinished();
}

bool Desktop::StartXServer() {
    // A display number no other test's server holds.
    for (int attempt = 0; attempt < 20; ++attempt) {
        display_ = 100 + (getpid() * 7 + attempt * 13) % 400;
        if (QFile::exists(u"/tmp/.X%1-lock"_s.arg(display_))) continue;
        xServer_.start(u"Xvfb"_s, {DisplayName(), u"-screen"_s, u"0"_s,
                                   u"%1x%2x24"_s.arg(kScreenWidth).arg(kScreenHeight + (Wayland() ? kBelowOutput : 0)),
                                   u"-nolisten"_s, u"tcp"_s});
        if (!xServer_.waitForStarted()) return false;
        const bool up = WaitUntil(
            [&] {
                return xServer_.state() != QProcess::Running || QFile::exists(u"/tmp/.X11-unix/X%1"_s.arg(display_));
            },
            10000);
        if (up && xServer_.state() == QProcess::Running) {
            x_ = std::make_unique<XConnection>(DisplayName().toLatin1());
            if (x_->root == 0) return false;
            // Typed text arrives as typed on a busy machine: a key's release
            // held up past the repeat delay would type it twice.
            const uint32_t repeatOff = XCB_AUTO_REPEAT_MODE_OFF;
            xcb_change_keyboard_control(x_->connection, XCB_KB_AUTO_REPEAT_MODE, &repeatOff);
            return xcb_flush(x_->connection) > 0;
        }
        xServer_.kill();
        xServer_.waitForFinished();
    }
    return false;
}

bool Desktop::StartSession() {
    const QString runtime = home_.filePath(u"runtime"_s), config = home_.filePath(u"config"_s);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // What a GTK desktop and a KDE one set: Qt's GTK theme and its KDE theme
    // read the desktop font from here.
    if (!WriteFile(config + u"/gtk-3.0/settings.ini"_s, "[Settings]\ngtk-font-name=Cantarell 11\n") ||
        !WriteFile(config + u"/kdeglobals"_s, "[General]\nfont=Noto Sans,11,-1,5,50,0,0,0,0,0\n"))
        return false;
    // Nor do the compositors repeat keys, which on Wayland they tell their
    // programs to do: mutter reads GNOME's settings, here from a key file.
    if (!WriteFile(config + u"/glib-2.0/settings/keyfile"_s,
                   "[org/gnome/desktop/peripherals/keyboard]\nrepeat=false\n"))
        return false;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, DisplayName());
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"XDG_CONFIG_HOME"_s, config);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"GSETTINGS_BACKEND"_s, u"keyfile"_s);
    // GTK's accessibility bridge would start the accessibility bus for the
    // window managers; nothing here reads it.
    environment.insert(u"NO_AT_BRIDGE"_s, u"1"_s);
    const QString socket = u"varnoke-%1"_s.arg(display_);
    QStringList command;
    switch (kind_) {
        case Kind::BareX: return true;
        case Kind::MutterX11:
            command = {u"dbus-run-session"_s, u"--"_s, u"mutter"_s, u"--x11"_s, u"--replace"_s};
            break;
        case Kind::Xfwm4:
            command = {u"dbus-run-session"_s, u"--"_s, u"xfwm4"_s, u"--replace"_s, u"--compositor=off"_s};
            break;
        case Kind::KWinX11:
            // Plasma's own frame: kwin's default one needs the Plasma shell.
            if (!WriteFile(config + u"/kwinrc"_s, "[org.kde.kdecoration2]\nlibrary=org.kde.breeze\ntheme=Breeze\n"))
                return false;
            command = {u"dbus-run-session"_s, u"--"_s, u"kwin_x11"_s, u"--replace"_s};
            break;
        case Kind::Weston: {
            // Without its on-screen keyboard, which shows at every click
            // into an edit box and would cover the window, and without key
            // repeat.
            const QString ini = config + u"/weston.ini"_s;
            if (!WriteFile(ini, "[input-method]\npath=\n[keyboard]\nrepeat-rate=0\n")) return false;
            command = {u"weston"_s,
                       u"--config="_s + ini,
                       u"--backend=x11-backend.so"_s,
                       u"--use-pixman"_s,
                       u"--width=%1"_s.arg(kScreenWidth),
                       u"--height=%1"_s.arg(kScreenHeight),
                       u"--socket="_s + socket};
            break;
        }
        case Kind::MutterWayland:
            environment.insert(u"MUTTER_DEBUG_DUMMY_MODE_SPECS"_s, u"%1x%2"_s.arg(kScreenWidth).arg(kScreenHeight));
            command = {
                u"dbus-run-session"_s,           u"--"_s, u"mutter"_s, u"--nested"_s, u"--wayland"_s, u"--no-x11"_s,
                u"--wayland-display="_s + socket};
            break;
    }
    session_.setProcessEnvironment(environment);
    session_.setChildProcessModifier([] { setpgid(0, 0); });
    session_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    session_.setStandardOutputFile(QProcess::nullDevice());
    session_.start(command.takeFirst(), command);
    if (!session_.waitForStarted()) return false;
    if (Wayland()) {
        // Up once it listens. The pointer starts inside its output window,
        // which it therefore has not seen enter: it leaves and comes back.
        if (!WaitUntil(
                [&] { return session_.state() == QProcess::Running && QFile::exists(runtime + u"/"_s + socket); },
                20000))
            return false;
        QThread::msleep(500);
        for (const int y : {kScreenHeight + kBelowOutput / 2, kScreenHeight - 2}) {
            XdoTool({u"mousemove"_s, u"--sync"_s, QString::number(kScreenWidth - 2), QString::number(y)});
            QThread::msleep(200);
        }
        return true;
    }
    // A window manager announces itself on the root window.
    return WaitUntil(
        [&] {
            return session_.state() == QProcess::Running &&
                   !x_->Cardinals(x_->root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty();
        },
        20000);
}

QString Desktop::DisplayName() const { return u":%1"_s.arg(display_); }

QStringList Desktop::ProgramEnvironment() const {
    QStringList environment{u"DISPLAY="_s + DisplayName(), u"XDG_RUNTIME_DIR="_s + home_.filePath(u"runtime"_s)};
    if (kind_ == Kind::BareX) return environment << u"QT_QPA_PLATFORM=xcb"_s;
    environment << u"XDG_CONFIG_HOME="_s + home_.filePath(u"config"_s);
    // What each desktop's session tells its programs: Qt takes its KDE theme
    // on Plasma, and on the others the GTK theme Debian's Qt recommends.
    if (kind_ == Kind::KWinX11)
        environment << u"XDG_CURRENT_DESKTOP=KDE"_s << u"KDE_SESSION_VERSION=5"_s;
    else
        environment << u"QT_QPA_PLATFORMTHEME=gtk3"_s;
    if (Wayland())
        environment << u"QT_QPA_PLATFORM=wayland"_s << u"WAYLAND_DISPLAY=varnoke-%1"_s.arg(display_);
    else
        environment << u"QT_QPA_PLATFORM=xcb"_s;
    return environment;
}

QImage Desktop::Screenshot() const {
    Owned<xcb_get_image_reply_t> reply(
        xcb_get_image_reply(
            x_->connection,
            xcb_get_image(x_->connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x_->root, 0, 0, kScreenWidth, kScreenHeight, ~0u),
            nullptr),
        &free);
    if (!reply || xcb_get_image_data_length(reply.get()) != kScreenWidth * kScreenHeight * 4) return {};
    QImage image(kScreenWidth, kScreenHeight, QImage::Format_RGB32);
    memcpy(image.bits(), xcb_get_image_data(reply.get()), size_t(image.sizeInBytes()));
    return image;
}

QRect Desktop::ClientGeometry(unsigned window) const {
    Owned<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x_->connection, xcb_get_geometry(x_->connection, window), nullptr), &free);
    Owned<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(x_->connection,
                                        xcb_translate_coordinates(x_->connection, window, x_->root, 0, 0), nullptr),
        &free);
    if (!geometry || !origin) return {};
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

QMargins Desktop::FrameExtents(unsigned window) const {
    const std::vector<uint32_t> extents = x_->Cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (extents.size() != 4) return {};
    return QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]));
}

unsigned Desktop::TransientFor(unsigned window) const {
    const std::vector<uint32_t> parent = x_->Cardinals(window, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW);
    return parent.empty() ? 0 : parent.front();
}

QString Desktop::XdoTool(const QStringList& arguments) const {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, DisplayName());
    tool.setProcessEnvironment(environment);
    tool.start(u"xdotool"_s, arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

void Desktop::Click(QPoint point) const {
    // A compositor nested on the X server follows input events only, not a
    // warped pointer: the last pixel of the way is a real motion event.
    XdoTool({u"mousemove"_s, u"--sync"_s, QString::number(point.x() - 2), QString::number(point.y())});
    for (int step = 0; step < 2; ++step) {
        QThread::msleep(150);
        XdoTool({u"mousemove_relative"_s, u"--sync"_s, u"1"_s, u"0"_s});
    }
    QThread::msleep(250);
    XdoTool({u"mousedown"_s, u"1"_s});
    QThread::msleep(100);
    XdoTool({u"mouseup"_s, u"1"_s});
    // Out of the way: a compositor draws the pointer into the screenshots.
    XdoTool({u"mousemove"_s, u"--sync"_s, QString::number(kScreenWidth - 1), QString::number(kScreenHeight - 1)});
    QThread::msleep(250);
}

void Desktop::Keys(const QStringList& keys) const { XdoTool(QStringList{u"key"_s, u"--delay"_s, u"60"_s} + keys); }

void Desktop::Type(const QString& text) const { XdoTool({u"type"_s, u"--delay"_s, u"20"_s, text}); }
