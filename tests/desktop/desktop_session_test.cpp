// The program as users meet it on their desktops: GNOME's mutter and Xfce's
// xfwm4 on X11, weston and mutter on Wayland, each started by the test with
// Qt's GTK theme and a desktop font of Cantarell 11. The window system is
// read back, the client area's geometry from the X server and the pixels
// from a screenshot, and each caption is compared with the same control
// shown on a bare X server.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QThread>

#include <map>
#include <optional>

#include "app/embedded_files.h"
#include "tests/desktop/desktop_session.h"
#include "tests/support/program_driver.h"
#include "tests/support/site.h"
#include "tests/support/sound_page_html.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QSize kClientSize(464, 398);

// The controls with captions, where the layout puts them in the client area.
const std::map<QString, QRect> kCaptioned = {
    {u"按钮1"_s, {382, 157, 72, 24}},
    {u"按钮2"_s, {8, 373, 104, 24}},
    {u"按钮3"_s, {352, 372, 104, 25}},
    {u"透明标签1"_s, {132, 376, 200, 24}},
};

// The bounding box of a caption's glyphs: the dark pixels inside the
// control's border and inside the client area, in the control's coordinates.
QRect InkBox(const QImage& shot, QPoint origin, QRect control, QSize client = kClientSize) {
    QRect box;
    const QRect inside = control.adjusted(2, 2, -2, -2).intersected(QRect(QPoint(), client)).translated(origin);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (qGray(shot.pixel(x, y)) < 96) box |= QRect(x, y, 1, 1);
    return box.translated(-origin - control.topLeft());
}

// Where the main window's client area begins on the screen: found by the
// banner, whose picture starts three pixels left of the client area.
std::optional<QPoint> FindClientArea(const QImage& shot) {
    static const QImage banner = PngPixmap(BannerImage).toImage().convertToFormat(QImage::Format_RGB32);
    constexpr int kRow = 66;
    const auto* wanted = reinterpret_cast<const QRgb*>(banner.constScanLine(kRow)) + 3;
    for (int y = kRow; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x + kClientSize.width() <= shot.width(); ++x)
            if (line[x] == wanted[0] && std::equal(wanted, wanted + kClientSize.width(), line + x, [](QRgb a, QRgb b) {
                    return qRgb(qRed(a), qGreen(a), qBlue(a)) == (b | 0xff000000);
                }))
                return QPoint(x, y - kRow);
    }
    return std::nullopt;
}

// Where the client area settles: the window maps before every control has
// painted, and moves once more when the window manager reports its frame.
std::optional<QPoint> WaitForClientArea(const Desktop& desktop) {
    std::optional<QPoint> origin, before;
    WaitUntil(
        [&] {
            before = origin;
            QThread::msleep(800);
            origin = FindClientArea(desktop.Screenshot());
            return origin.has_value() && origin == before;
        },
        30000);
    return origin == before ? origin : std::nullopt;
}

// The program's own visible windows whose name matches: a window manager may
// map windows of its own under the same name (mutter 44 on draws each frame
// in a window of a helper process, titled as the window it frames).
QString FindXWindows(const Desktop& desktop, const Program& program, const QString& name) {
    return desktop.XdoTool({u"search"_s, u"--all"_s, u"--onlyvisible"_s, u"--pid"_s,
                            QString::number(program.ProcessId()), u"--name"_s, name});
}

unsigned WaitForXWindow(const Desktop& desktop, const Program& program, const QString& name) {
    QString found;
    WaitUntil([&] { return !(found = FindXWindows(desktop, program, name).section(u'\n', 0, 0)).isEmpty(); });
    return found.toUInt();
}

struct Shown {
    std::map<QString, QRect> inkBoxes;
    QImage shot;
};

Shown Read(const QImage& shot, QPoint origin) {
    Shown shown;
    for (const auto& [name, control] : kCaptioned) shown.inkBoxes[name] = InkBox(shot, origin, control);
    shown.shot = shot;
    return shown;
}

// The captions as the program shows them on a bare X server, read once.
const Shown& OnBareX() {
    static const Shown shown = [] {
        Desktop desktop(Desktop::Kind::BareX);
        QTemporaryDir data;
        Program program(VARNOKE_EXECUTABLE, {}, {}, desktop.ProgramEnvironment() << u"XDG_DATA_HOME="_s + data.path());
        const std::optional<QPoint> origin = WaitForClientArea(desktop);
        return origin ? Read(desktop.Screenshot(), *origin) : Shown{};
    }();
    return shown;
}

void ExpectCaptionsAsOnBareX(const QImage& shot, QPoint origin) {
    const Shown reference = OnBareX();
    ASSERT_EQ(reference.inkBoxes.size(), kCaptioned.size());
    for (const auto& [name, control] : kCaptioned) {
        SCOPED_TRACE(name.toStdString());
        const QRect ink = reference.inkBoxes.at(name);
        // Whole on the bare server: clear of the control's edges.
        ASSERT_TRUE(ink.isValid());
        EXPECT_TRUE(QRect(QPoint(), control.size()).adjusted(3, 3, -3, -3).contains(ink))
            << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
        EXPECT_EQ(InkBox(shot, origin, control), ink);
    }
    // Both screens, for a look at what differed, where the run keeps files.
    const QString keep = qEnvironmentVariable("VARNOKE_TEST_SHOTS");
    if (testing::Test::HasFailure() && !keep.isEmpty()) {
        const QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        shot.save(keep + u"/"_s + QString(test).replace(u'/', u'-') + u".png"_s);
        reference.shot.save(keep + u"/bare-x.png"_s);
    }
}

class DesktopTest : public testing::TestWithParam<Desktop::Kind> {
   protected:
    void SetUp() override {
        ASSERT_TRUE(data_.isValid());
        ASSERT_TRUE(desktop_.Ready()) << "the desktop did not start";
    }

    // The desktop as the failure left it, where the run keeps files.
    void TearDown() override {
        const QString keep = qEnvironmentVariable("VARNOKE_TEST_SHOTS");
        if (!HasFailure() || keep.isEmpty() || !desktop_.Ready()) return;
        const QString test = QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name());
        desktop_.Screenshot().save(keep + u"/"_s + QString(test).replace(u'/', u'-') + u"-end.png"_s);
    }

    std::unique_ptr<Program> Start(const QStringList& extraEnvironment = {}) {
        return std::make_unique<Program>(VARNOKE_EXECUTABLE, QStringList(), QString(),
                                         desktop_.ProgramEnvironment()
                                             << u"XDG_DATA_HOME="_s + data_.path() << extraEnvironment);
    }

    QTemporaryDir data_;
    Desktop desktop_{GetParam()};
};

std::string KindName(const testing::TestParamInfo<Desktop::Kind>& info) {
    switch (info.param) {
        case Desktop::Kind::MutterX11: return "MutterX11";
        case Desktop::Kind::Xfwm4: return "Xfwm4";
        case Desktop::Kind::KWinX11: return "KWinX11";
        case Desktop::Kind::Weston: return "Weston";
        case Desktop::Kind::MutterWayland: return "MutterWayland";
        case Desktop::Kind::BareX: break;
    }
    return "BareX";
}

TEST_P(DesktopTest, EveryControlAndEveryCaptionShowsWhole) {
    const std::unique_ptr<Program> program = Start();
    if (!desktop_.Wayland()) {
        // The window manager frames the window; the client area keeps its
        // size, and the frame around it is centred on the screen.
        const unsigned window = WaitForXWindow(desktop_, *program, kMainWindowName);
        ASSERT_NE(window, 0u);
        ASSERT_TRUE(WaitUntil([&] { return !desktop_.FrameExtents(window).isNull(); }));
        QThread::msleep(500);
        const QRect client = desktop_.ClientGeometry(window);
        const QRect outer = client.marginsAdded(desktop_.FrameExtents(window));
        EXPECT_EQ(client.size(), kClientSize);
        EXPECT_NEAR(outer.left(), (1280 - outer.width()) / 2, 1);
        EXPECT_NEAR(outer.top(), (1024 - outer.height()) / 2, 1);
        EXPECT_TRUE(QRect(0, 0, 1280, 1024).contains(outer));
    }
    const std::optional<QPoint> origin = WaitForClientArea(desktop_);
    ASSERT_TRUE(origin) << "the banner never showed";
    ExpectCaptionsAsOnBareX(desktop_.Screenshot(), *origin);
}

// At the scale factors of high-resolution screens every caption still fits
// its control: the whole layout, fonts included, grows by the factor.
TEST(ScaledDesktopTest, CaptionsStayWholeAtOneAndAHalfAndTwiceTheScale) {
    for (const double scale : {1.5, 2.0}) {
        SCOPED_TRACE(scale);
        Desktop desktop(Desktop::Kind::BareX);
        ASSERT_TRUE(desktop.Ready());
        QTemporaryDir data;
        Program program(VARNOKE_EXECUTABLE, {}, {},
                        desktop.ProgramEnvironment()
                            << u"XDG_DATA_HOME="_s + data.path() << u"QT_SCALE_FACTOR=%1"_s.arg(scale));
        const unsigned window = WaitForXWindow(desktop, program, kMainWindowName);
        ASSERT_NE(window, 0u);
        QThread::msleep(1000);
        const QRect client = desktop.ClientGeometry(window);
        EXPECT_EQ(client.size(), (QSizeF(kClientSize) * scale).toSize());
        const QImage shot = desktop.Screenshot();
        for (const auto& [name, control] : kCaptioned) {
            SCOPED_TRACE(name.toStdString());
            const QRect scaled((QPointF(control.topLeft()) * scale).toPoint(),
                               (QSizeF(control.size()) * scale).toSize());
            const QRect ink = InkBox(shot, client.topLeft(), scaled, client.size());
            const QRect plain = OnBareX().inkBoxes.at(name);
            ASSERT_TRUE(ink.isValid());
            EXPECT_TRUE(QRect(QPoint(), scaled.size()).adjusted(3, 3, -3, -3).contains(ink));
            EXPECT_NEAR(ink.width(), plain.width() * scale, 3 * scale);
            EXPECT_NEAR(ink.height(), plain.height() * scale, 3 * scale);
        }
    }
}

class ListenDesktopTest : public DesktopTest {};

// The listen window is the main window's child for the window manager or
// compositor, and Esc closes it even after the user clicked the disabled
// main window, which a compositor then gives the keyboard.
TEST_P(ListenDesktopTest, ListenWindowBelongsToTheMainWindowAndEscClosesIt) {
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "00:03", "", "雨"));
    site.Serve("/s/1.mp3", std::string(4000, 'x'));
    const std::unique_ptr<Program> program = Start({u"WAYLAND_DEBUG=client"_s});
    const std::optional<QPoint> origin = WaitForClientArea(desktop_);
    ASSERT_TRUE(origin);
    desktop_.Click(*origin + QPoint(100, 169));
    desktop_.Keys({u"ctrl+a"_s});
    desktop_.Type(QString::fromStdString(site.Address("/sound/1")));
    desktop_.Click(*origin + QPoint(418, 169));
    ASSERT_TRUE(WaitUntil([&] { return site.Requests("/sound/1") == 4; })) << "the parse never ran";
    QThread::msleep(500);
    desktop_.Click(*origin + QPoint(60, 385));

    QString log;
    QString listenSurface;
    if (desktop_.Wayland()) {
        // The client's side of the protocol, as libwayland prints it: an
        // object's number after "@", or after "#" from libwayland 1.23 on.
        const QRegularExpression titled(uR"(xdg_toplevel[@#](\d+)\.set_title\("正在试听：)"_s);
        ASSERT_TRUE(WaitUntil([&] {
            log += program->StandardError();
            return titled.match(log).hasMatch();
        })) << "the listen window never opened";
        QThread::msleep(1000);
        log += program->StandardError();
        listenSurface = titled.match(log).captured(1);
        const QString mainSurface =
            QRegularExpression(uR"(xdg_toplevel[@#](\d+)\.set_title\("Varnoke - )"_s).match(log).captured(1);
        ASSERT_FALSE(mainSurface.isEmpty());
        EXPECT_TRUE(log.contains(QRegularExpression(
            uR"(xdg_toplevel[@#]%1\.set_parent\(xdg_toplevel[@#]%2\))"_s.arg(listenSurface, mainSurface))));
    } else {
        const unsigned mainWindow = WaitForXWindow(desktop_, *program, kMainWindowName);
        const unsigned listenWindow = WaitForXWindow(desktop_, *program, u"^正在试听："_s);
        ASSERT_NE(listenWindow, 0u) << "the listen window never opened";
        EXPECT_EQ(desktop_.TransientFor(listenWindow), mainWindow);
        // Its own size and place still: centred on the screen by its frame.
        ASSERT_TRUE(WaitUntil([&] { return !desktop_.FrameExtents(listenWindow).isNull(); }));
        QThread::msleep(300);
        const QRect client = desktop_.ClientGeometry(listenWindow);
        const QRect outer = client.marginsAdded(desktop_.FrameExtents(listenWindow));
        EXPECT_EQ(client.size(), QSize(380, 52));
        EXPECT_NEAR(outer.left(), (1280 - outer.width()) / 2, 1);
        EXPECT_NEAR(outer.top(), (1024 - outer.height()) / 2, 1);
    }

    desktop_.Click(*origin + QPoint(200, 60));
    desktop_.Keys({u"Escape"_s});
    const bool closed = WaitUntil([&] {
        if (!desktop_.Wayland()) return FindXWindows(desktop_, *program, u"^正在试听："_s).isEmpty();
        log += program->StandardError();
        return log.contains(QRegularExpression(uR"(xdg_toplevel[@#]%1\.destroy\(\))"_s.arg(listenSurface)));
    });
    EXPECT_TRUE(closed) << "Esc left the listen window open";
    EXPECT_TRUE(program->Running());
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopTest,
                         testing::Values(Desktop::Kind::MutterX11, Desktop::Kind::Xfwm4, Desktop::Kind::KWinX11,
                                         Desktop::Kind::Weston, Desktop::Kind::MutterWayland),
                         KindName);

INSTANTIATE_TEST_SUITE_P(Desktops, ListenDesktopTest,
                         testing::Values(Desktop::Kind::MutterX11, Desktop::Kind::Xfwm4, Desktop::Kind::KWinX11,
                                         Desktop::Kind::Weston, Desktop::Kind::MutterWayland),
                         KindName);

class WaylandDesktopTest : public DesktopTest {};

// Qt draws the title bar itself on these compositors; its maximise button
// sits 15 pixels above the client area, 427 from its left edge.
TEST_P(WaylandDesktopTest, MaximisingLeavesTheProgramRunningAndItsWindowAsItWas) {
    const std::unique_ptr<Program> program = Start();
    std::optional<QPoint> origin = WaitForClientArea(desktop_);
    ASSERT_TRUE(origin);
    desktop_.Click(*origin + QPoint(427, -15));
    QThread::msleep(1500);
    ASSERT_TRUE(program->Running()) << program->StandardError().toStdString();
    origin = WaitForClientArea(desktop_);
    ASSERT_TRUE(origin) << "the window is gone";
    ExpectCaptionsAsOnBareX(desktop_.Screenshot(), *origin);
    // The compositor's own shortcut, with the window active: clicked on its
    // banner, which takes no focus and so calls up no on-screen keyboard.
    desktop_.Click(*origin + QPoint(200, 60));
    desktop_.Keys({u"super+Up"_s});
    QThread::msleep(1500);
    ASSERT_TRUE(program->Running()) << program->StandardError().toStdString();
    origin = WaitForClientArea(desktop_);
    ASSERT_TRUE(origin) << "the window is gone";
    ExpectCaptionsAsOnBareX(desktop_.Screenshot(), *origin);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandDesktopTest,
                         testing::Values(Desktop::Kind::Weston, Desktop::Kind::MutterWayland), KindName);

}  // namespace
