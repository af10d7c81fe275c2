// The real program while a parse waits on a server that accepts and never
// answers: the main window repaints, answers the window manager's ping,
// takes no input, and closes at once when the window manager asks it to.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>

#include "tests/support/data_home.h"
#include "tests/support/loopback_server.h"
#include "tests/support/program_driver.h"
#include "tests/support/shown_block.h"

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// A connection of the test's own to the display, for what a window manager
// does: asking windows to close, pinging them, hearing the answers.
class WindowManagerSide {
   public:
    WindowManagerSide() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        // Answers to a ping are sent to the root window for whoever watches it.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }
    ~WindowManagerSide() { xcb_disconnect(connection_); }

    xcb_atom_t Atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(
            xcb_intern_atom_reply(connection_, xcb_intern_atom(connection_, 0, strlen(name), name), nullptr), &free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // A WM_PROTOCOLS message naming `protocol`, as a window manager sends it.
    void SendProtocol(xcb_window_t window, const char* protocol) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = Atom("WM_PROTOCOLS");
        message.data.data32[0] = Atom(protocol);
        message.data.data32[1] = XCB_CURRENT_TIME;
        message.data.data32[2] = window;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection_);
    }

    // True when the window answers a ping within `milliseconds`.
    bool PingAnswered(xcb_window_t window, int milliseconds) {
        const xcb_atom_t ping = Atom("_NET_WM_PING");
        SendProtocol(window, "_NET_WM_PING");
        const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < deadline) {
            std::unique_ptr<xcb_generic_event_t, decltype(&free)> event(xcb_poll_for_event(connection_), &free);
            if (!event) {
                QTest::qWait(5);
                continue;
            }
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
            const auto* answer = reinterpret_cast<xcb_client_message_event_t*>(event.get());
            if (answer->window == root_ && answer->data.data32[0] == ping && answer->data.data32[2] == window)
                return true;
        }
        return false;
    }

    // The window's place on the screen.
    QRect Geometry(xcb_window_t window) {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr), &free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&free)> origin(
            xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0),
                                            nullptr),
            &free);
        if (!geometry || !origin) return {};
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

   private:
    xcb_connection_t* connection_;
    xcb_window_t root_;
};

// What the X server shows in `area`: the screen as read back from the server,
// not from any widget.
QImage Screen(const QRect& area) {
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

bool Holds(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) return true;
    return false;
}

// A server whose every connection reads the request and then waits for the
// client to give up; it counts the requests and the hang-ups.
struct SilentServer {
    std::atomic<int> hangUps = 0;
    LoopbackServer server{[this](LoopbackConnection& connection) {
        connection.ReadRequest();
        connection.WaitForHangUp();
        ++hangUps;
    }};
    int Requests() const { return int(server.Requests().size()); }
};

class LiveParseTest : public testing::Test {
   protected:
    // Starts the program, types the server's address and presses the parse
    // button; the main window's id once the parse has sent its first request.
    xcb_window_t StartParse(Program& program, SilentServer& silent) {
        window_ = program.WaitForWindow(kMainWindowName);
        if (window_.isEmpty()) return 0;
        TypeText(window_, QString::fromStdString(silent.server.Address("/sound/9")));
        PressKeys(window_, {u"Tab"_s});
        reference_ = Screen(manager_.Geometry(window_.toUInt()));
        PressKeys(window_, {u"space"_s});
        WaitUntil([&] { return silent.Requests() == 1; });
        return silent.Requests() == 1 ? window_.toUInt() : 0;
    }

    TemporaryDataHome home_;
    WindowManagerSide manager_;
    QString window_;
    QImage reference_;  // the main window just before the parse
};

TEST_F(LiveParseTest, WindowRepaintsAnswersPingsAndDropsInputWhileAFetchStalls) {
    // Each fetch gives up after two seconds without a byte: about eight in all.
    setenv("VARNOKE_HTTP_STALL_SECONDS", "2", 1);
    SilentServer silent;
    Program program(VARNOKE_EXECUTABLE);
    unsetenv("VARNOKE_HTTP_STALL_SECONDS");
    const xcb_window_t window = StartParse(program, silent);
    ASSERT_NE(window, 0u);
    const QRect area = manager_.Geometry(window);

    // Another window passes over the main window and goes away again.
    const QRgb coverColour = qRgb(255, 0, 255);
    {
        QWidget cover;
        cover.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        cover.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, coverColour);
        cover.setPalette(palette);
        cover.setGeometry(area);
        cover.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
        EXPECT_TRUE(WaitUntil([&] { return Holds(Screen(area), coverColour); }, 2000));
    }
    QImage shown;
    EXPECT_TRUE(WaitUntil([&] { return (shown = Screen(area)) == reference_; }, 1000));
    EXPECT_FALSE(Holds(shown, coverColour));
    EXPECT_TRUE(manager_.PingAnswered(window, 1000));

    // Typing into the address box, Esc, and clicks on the address box and the
    // parse button: none of it may do anything, then or later.
    TypeText(window_, u"typed"_s);
    PressKeys(window_, {u"Escape"_s});
    XdoTool({u"mousemove"_s, u"--window"_s, window_, u"100"_s, u"170"_s, u"click"_s, u"1"_s});
    XdoTool({u"mousemove"_s, u"--window"_s, window_, u"418"_s, u"169"_s, u"click"_s, u"1"_s});
    EXPECT_LT(silent.Requests(), 4) << "the parse ended before the input was made";

    ASSERT_TRUE(WaitUntil([&] { return silent.hangUps == 4; }, 30000));
    QTest::qWait(500);
    ASSERT_TRUE(program.Running());
    EXPECT_EQ(silent.Requests(), 4);

    // The focus stayed on the parse button: back to the address box, then to
    // the information box, copying each.
    const QString address = QString::fromStdString(silent.server.Address("/sound/9"));
    PressKeys(window_, {u"shift+Tab"_s, u"ctrl+a"_s, u"ctrl+c"_s});
    EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::clipboard()->text() == address; }, 5000))
        << QGuiApplication::clipboard()->text().toStdString();
    const QString emptyBlock = ShownBlock({}, {}, {}, {});
    PressKeys(window_, {u"shift+Tab"_s, u"ctrl+a"_s, u"ctrl+c"_s});
    EXPECT_TRUE(WaitUntil([&] { return QGuiApplication::clipboard()->text() == emptyBlock; }, 5000))
        << QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(silent.Requests(), 4);

    PressKeys(window_, {u"Escape"_s});
    EXPECT_EQ(program.ExitCode(), 0);
}

TEST_F(LiveParseTest, CloseRequestDuringAStalledFetchEndsTheProgramAtOnce) {
    // The layer's own limit is thirty seconds: only abandoning the fetch can
    // end it sooner.
    SilentServer silent;
    Program program(VARNOKE_EXECUTABLE);
    const xcb_window_t window = StartParse(program, silent);
    ASSERT_NE(window, 0u);
    QTest::qWait(300);
    manager_.SendProtocol(window, "WM_DELETE_WINDOW");
    EXPECT_EQ(program.ExitCode(1000), 0);
    EXPECT_EQ(silent.Requests(), 1);
}

}  // namespace
