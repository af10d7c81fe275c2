// The listen window driven as the user meets it, under Xvfb: its browser box
// loads the built-in player from the address the window hands it, and the
// player fetches and plays a sound from a loopback server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "app/listen/browser_box.h"
#include "app/listen/listen_window.h"
#include "sound/fields.h"
#include "tests/support/listening.h"
#include "tests/support/page_probe.h"
#include "tests/support/sound_server.h"
#include "tests/support/window_test_main.h"
#include "text/codepage.h"

// Readable failure messages for Qt's strings and lists of them.
QT_BEGIN_NAMESPACE
void PrintTo(const QString& string, std::ostream* out) { *out << '"' << string.toStdString() << '"'; }
// Declaring PrintTo inside Qt's namespace lets googletest find it by argument-dependent lookup
// when it prints a QString in a failed expectation.
QT_END_NAMESPACE

namespace {

// Fills the fields the listen window reads: the link goes into field 0 as given, and the name into
// field 3, converted from UTF-8 to the ANSI code page. An empty name is stored as an empty Text
// instead of being converted.
void SetSound(const std::string& link, const std::string& nameUtf8) {
    StoreSoundField(SoundFieldTable()[0], Text(link));
    StoreSoundField(SoundFieldTable()[3], nameUtf8.empty() ? Text() : Utf8ToAnsi(Text(nameUtf8)));
}

// One test sound is made per suite, in a temporary directory, and each test gets its own
// SoundServer for it. TearDown releases the sound fields so that no test sees the link or name set
// by the one before.
class ListenWindowTest : public testing::Test {
   protected:
    // The suite objects are held by pointer and created here, before any fixture exists. They must
    // be, because the server member dereferences sound when each fixture is built.
    static void SetUpTestSuite() {
        directory = new QTemporaryDir;
        sound = new std::string(MakeTestSound(directory->path().toStdString()));
    }
    // The sound path is freed before the directory that holds the file; both outlive every test in
    // the suite.
    static void TearDownTestSuite() {
        delete sound;
        delete directory;
    }
    void TearDown() override { ReleaseSoundFields(); }

    static QTemporaryDir* directory;
    static std::string* sound;
    // A fresh server per test keeps one test's requests out of the next test's WaitFor and
    // Received checks.
    SoundServer server{*sound};
};
QTemporaryDir* ListenWindowTest::directory = nullptr;
std::string* ListenWindowTest::sound = nullptr;

TEST_F(ListenWindowTest, PlaysTheParsedSoundAtOnceAndNamesIt) {
    const std::string link = server.Address("/sound.mp3");
    SetSound(link, "雨声 No.3");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("正在试听：雨声 No.3 - www.varnoke.example"));
        QWidget* box = BrowserBox(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(BrowserBoxAddress(box).View(), ExpectedPlayerAddress(link));
        // The browser box sits at (5, 8) and is 360x27, the same size the player's bar reports in
        // the colours test.
        EXPECT_EQ(box->geometry(), QRect(5, 8, 360, 27));
        EXPECT_TRUE(box->isVisible());

        ASSERT_TRUE(server.WaitFor("/sound.mp3")) << "the player never asked for the sound";
        ASSERT_TRUE(WaitForPlaying(box)) << "the sound never started";
        // A single moment of playing is not enough: the current time must move more than 0.3
        // seconds past the first reading within 5000 ms.
        const double started = CurrentTime(box);
        EXPECT_TRUE(QTest::qWaitFor([&] { return CurrentTime(box) > started + 0.3; }, 5000))
            << "the sound stopped at " << started;
    });
}

// Under Xvfb there is no window manager and so no frame: the client area is
// the outer 386 x 81 less the nominal frame, and the outer box it would fill
// is centred.
TEST_F(ListenWindowTest, IsAFixedWindowCentredOnTheScreen) {
    SetSound(server.Address("/sound.mp3"), "x");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        // The sizes give the nominal frame: 386 - 380 = 6, so 3 on each side, and 81 - 52 = 29, so
        // 26 on top and 3 below. Those 3 and 26 are the offsets added to the centred position.
        EXPECT_EQ(window->size(), QSize(380, 52));
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // For example, on a 1280x1024 screen: x = (1280 - 386) / 2 + 3 = 450, and y = (1024 - 81)
        // / 2 + 26 = 471 + 26 = 497, with integer division dropping the half.
        EXPECT_EQ(window->pos(), QPoint((screen.width() - 386) / 2 + 3, (screen.height() - 81) / 2 + 26));
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
    });
}

TEST_F(ListenWindowTest, CaptionWithoutANameKeepsItsFixedParts) {
    SetSound(server.Address("/sound.mp3"), "");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        // With an empty name, the part between the colon and " - " is empty, but the fixed text on
        // both sides stays.
        EXPECT_EQ(window->windowTitle(), QStringLiteral("正在试听： - www.varnoke.example"));
    });
}

// The link goes into the address as it is; the player then gets whatever the
// browser makes of it.
TEST_F(ListenWindowTest, HandsTheLinkOnUnchanged) {
    // Each case states what the page sees and what the player fetches, so that the link is checked
    // at both ends.
    struct Case {
        std::string link;
        QString pageQuery;           // what the player page reads; empty: not checked
        std::string soundRequested;  // what the player then asks the server for; empty: nothing
    };
    const std::string port = std::to_string(server.Port());
    // "A" is not an address: the page query holds it raw, followed by the fixed settings, and the
    // player sets no source. The spaced link is percent-encoded by the browser, loses its
    // fragment, and stops before "&y=2", so the server sees "/a%20b.mp3?x=1".
    const Case cases[] = {
        {"A", QStringLiteral("?soundFile=A") + ExpectedPlayerSettings(), ""},
        {server.Address("/a b.mp3?x=1&y=2#part 2"), QString(), "/a%20b.mp3?x=1"},
        {server.Address("/other.mp3"), QString(), "/other.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        SetSound(c.link, "name");
        WhileListening(OpenListenWindow, [&](QWidget* window) {
            QWidget* box = BrowserBox(window);
            EXPECT_EQ(BrowserBoxAddress(box).View(), ExpectedPlayerAddress(c.link));
            ASSERT_TRUE(WaitForPlayerPage(box));
            if (!c.pageQuery.isEmpty()) {
                EXPECT_EQ(EvaluateInBox(box, QStringLiteral("location.search")).toString(), c.pageQuery);
            }
            if (c.soundRequested.empty()) {
                // Without a src attribute the player never asked for anything, which is how a link
                // that gives no request is checked.
                EXPECT_FALSE(EvaluateInBox(box, QStringLiteral("document.getElementById('sound').hasAttribute('src')"))
                                 .toBool());
            } else {
                EXPECT_TRUE(server.WaitFor(c.soundRequested));
            }
        });
    }
}

// The computed colours of the bar's parts, as "part colour" pairs.
const QString kBarColours = QStringLiteral(
    "(() => { const style = (selector) => getComputedStyle(document.querySelector(selector));"
    "  return ['bar background-color', 'bar border-top-color', 'toggle background-color', 'toggle fill',"
    "          'track background-color', 'loaded background-color', 'slider background-color',"
    "          'elapsed color', 'volume background-color', 'volume fill']"
    "    .map((pair) => { const [id, property] = pair.split(' ');"
    "                     return id + ' ' + style('#' + id).getPropertyValue(property); }).join(', '); })()");

// The player draws its bar in the colours of its settings, with the hover
// colours under the pointer, and its play button pauses and plays.
TEST_F(ListenWindowTest, DrawsTheBarInTheSettingsColoursAndAnswersTheMouse) {
    SetSound(server.Address("/sound.mp3"), "name");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        QWidget* box = BrowserBox(window);
        ASSERT_TRUE(WaitForPlaying(box));
        // The bar fills the whole 360x27 box.
        EXPECT_EQ(EvaluateInBox(box, QStringLiteral("(() => { const r = document.getElementById('bar')"
                                                    ".getBoundingClientRect(); return r.width + 'x' + r.height; })()"))
                      .toString(),
                  QStringLiteral("360x27"));
        EXPECT_EQ(EvaluateInBox(box, kBarColours).toString(),
                  QStringLiteral("bar rgb(238, 238, 238), bar rgb(102, 102, 102), toggle rgb(173, 173, 173), "
                                 "toggle rgb(51, 51, 51), track rgb(255, 255, 255), loaded rgb(153, 153, 153), "
                                 "slider rgb(102, 102, 102), elapsed rgb(102, 102, 102), volume rgb(163, 163, 163), "
                                 "volume rgb(3, 3, 3)"));

        // Input goes to the widget the view renders in.
        QWidget* surface = box->focusProxy() != nullptr ? box->focusProxy() : box;
        // (340, 13) is near the right end of the 360-wide bar and halfway down its 27-pixel
        // height, where only the two volume colours are expected to change.
        QTest::mouseMove(surface, QPoint(340, 13));
        // Hover styles are applied asynchronously, so the check polls. On failure it prints the
        // colours last seen.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return EvaluateInBox(box, kBarColours)
                .toString()
                .endsWith(QStringLiteral("volume rgb(110, 110, 110), volume rgb(255, 255, 255)"));
        })) << EvaluateInBox(box, kBarColours).toString().toStdString();

        const QString paused = QStringLiteral("document.getElementById('sound').paused");
        // (12, 13) is over the play button at the left of the bar; the first click must pause and
        // the second must play again.
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(12, 13));
        EXPECT_TRUE(QTest::qWaitFor([&] { return EvaluateInBox(box, paused).toBool(); })) << "the click did not pause";
        QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier, QPoint(12, 13));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !EvaluateInBox(box, paused).toBool(); })) << "the click did not play";
    });
}

// Settings may also come introduced by a bare "&", and the first value of a
// key counts: a link that carries settings of its own overrides the fixed ones.
TEST_F(ListenWindowTest, ReadsSettingsAfterABareAmpersandToo) {
    // The link's own settings come first and so win over the fixed ones: bg 0x123456 gives rgb(18,
    // 52, 86), because 0x12 = 18, 0x34 = 52 and 0x56 = 86. loop=no turns looping off, and the
    // toggle keeps its fixed colour, rgb(173, 173, 173).
    SetSound(server.Address("/sound.mp3") + "&bg=0x123456&loop=no", "name");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        QWidget* box = BrowserBox(window);
        ASSERT_TRUE(WaitForPlayerPage(box));
        EXPECT_EQ(EvaluateInBox(box, QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
                  QStringLiteral("rgb(18, 52, 86)"));
        EXPECT_FALSE(EvaluateInBox(box, QStringLiteral("document.getElementById('sound').loop")).toBool());
        EXPECT_EQ(EvaluateInBox(box, QStringLiteral("getComputedStyle(document.getElementById('toggle'))"
                                                    ".backgroundColor"))
                      .toString(),
                  QStringLiteral("rgb(173, 173, 173)"));
        // The settings after "&" are not sent with the request: the server still sees
        // "/sound.mp3".
        EXPECT_TRUE(server.WaitFor("/sound.mp3"));
    });
}

TEST_F(ListenWindowTest, EscClosesItAndLeavesTheOtherWindowEnabled) {
    QWidget mainWindow;
    mainWindow.show();
    SetSound(server.Address("/sound.mp3"), "name");
    QPointer<QWidget> listenWindow;
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        listenWindow = window;
        QWidget* box = BrowserBox(window);
        ASSERT_TRUE(WaitForPlayerPage(box));
        window->activateWindow();
        box->setFocus();
        // Focus may land in a widget inside the box that the web view renders into, so either the
        // box or one of its descendants counts.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return box->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == box; }));
        // Shift+Esc must not close the window. The 300 ms wait gives a wrong close time to happen
        // before visibility is checked.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape, Qt::ShiftModifier);
        QTest::qWait(300);
        EXPECT_TRUE(window->isVisible()) << "Shift+Esc closed the window";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); })) << "Esc did not close the window";
    });
    // Once WhileListening returns, the window must be gone, not merely hidden, so the QPointer
    // reads null.
    EXPECT_TRUE(listenWindow.isNull()) << "the listen window outlived its opening";
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_TRUE(mainWindow.isVisible());
}

// Three other windows cover each starting state: shown and enabled, shown and already disabled,
// and never shown. Each must be disabled while the listen window is open and return to its own
// earlier state afterwards.
TEST_F(ListenWindowTest, DisablesEveryOtherWindowWhileOpenAndRestoresEach) {
    QWidget mainWindow;
    QPushButton* button = new QPushButton(QStringLiteral("按钮"), &mainWindow);
    QSignalSpy clicks(button, &QPushButton::clicked);
    mainWindow.show();
    QWidget disabledBefore;
    disabledBefore.setEnabled(false);
    disabledBefore.show();
    QWidget hidden;
    SetSound(server.Address("/sound.mp3"), "name");
    WhileListening(OpenListenWindow, [&](QWidget*) {
        EXPECT_FALSE(mainWindow.isEnabled());
        EXPECT_FALSE(disabledBefore.isEnabled());
        EXPECT_FALSE(hidden.isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // The click on the disabled main window must not reach the button; after closing, the same
        // click counts once.
        EXPECT_EQ(clicks.count(), 0) << "a click reached the main window";
    });
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_FALSE(disabledBefore.isEnabled());
    EXPECT_TRUE(hidden.isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST_F(ListenWindowTest, SecondOpeningLoadsThePlayerAgainWithTheCurrentFields) {
    SetSound(server.Address("/sound.mp3"), "一");
    QPointer<QWidget> first;
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        first = window;
        ASSERT_TRUE(WaitForPlaying(BrowserBox(window)));
    });
    // The first window is destroyed before the second opening.
    EXPECT_TRUE(first.isNull());

    const std::string link = server.Address("/other.mp3");
    SetSound(link, "二");
    // The second window must reflect the fields as set now: the title, the address and the
    // requested file all come from the second SetSound.
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("正在试听：二 - www.varnoke.example"));
        QWidget* box = BrowserBox(window);
        EXPECT_EQ(BrowserBoxAddress(box).View(), ExpectedPlayerAddress(link));
        ASSERT_TRUE(server.WaitFor("/other.mp3"));
        EXPECT_TRUE(WaitForPlaying(box));
    });
}

// Links from a remote page are data to the player: none of these may run a
// script, change the page's markup or become the sound's source.
TEST_F(ListenWindowTest, HostileLinksRunNoScript) {
    // The injected script fetches "/pwned" from the test's own server and sets window.pwned, so
    // either a request or the variable would show that it ran.
    const std::string pwned = server.Address("/pwned");
    const std::string script = "fetch('" + pwned + "');window.pwned=1";
    // Each link tries a different escape: a javascript: URL, breaking out of a double-quoted
    // attribute, breaking out of a single-quoted one, closing a script element, breaking out of a
    // JavaScript string, and a data: URL carrying HTML.
    const std::string links[] = {
        "javascript:" + script,
        "\"><img src=x onerror=\"" + script + "\">",
        "'><svg onload='" + script + "'>",
        "</script><script>" + script + "</script>",
        "');" + script + ";('",
        "data:text/html,<script>" + script + "</script>",
    };
    const QString markup = QStringLiteral("Array.from(document.querySelectorAll('*'), e => e.tagName).join()");
    // The tag list from an ordinary link is the baseline; every hostile link must leave exactly
    // the same markup.
    QString cleanMarkup;
    SetSound(server.Address("/sound.mp3"), "name");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        ASSERT_TRUE(WaitForPlayerPage(BrowserBox(window)));
        cleanMarkup = EvaluateInBox(BrowserBox(window), markup).toString();
    });
    ASSERT_FALSE(cleanMarkup.isEmpty());

    for (const std::string& link : links) {
        SCOPED_TRACE(link);
        SetSound(link, "name");
        WhileListening(OpenListenWindow, [&](QWidget* window) {
            QWidget* box = BrowserBox(window);
            ASSERT_TRUE(WaitForPlayerPage(box));
            // The 500 ms gives any injected script time to run before the page is inspected.
            QTest::qWait(500);
            EXPECT_EQ(EvaluateInBox(box, QStringLiteral("typeof window.pwned")).toString(),
                      QStringLiteral("undefined"));
            EXPECT_EQ(EvaluateInBox(box, markup).toString(), cleanMarkup);
            EXPECT_FALSE(
                EvaluateInBox(box, QStringLiteral("document.getElementById('sound').hasAttribute('src')")).toBool());
        });
    }
    EXPECT_FALSE(server.Received("/pwned"));
}

// Watches for modal dialogs other than the listen window while it lives;
// closes each one it sees and keeps its class name.
class DialogWatch {
   public:
    // The listen window is modal itself, so it is skipped. Any other modal widget is recorded and
    // closed so that it cannot block the test. The timer stops when the watch is destroyed at the
    // end of its scope.
    explicit DialogWatch(QWidget* listenWindow) {
        QObject::connect(&timer_, &QTimer::timeout, [this, listenWindow] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr || modal == listenWindow) return;
            seen_ << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        });
        timer_.start(100);
    }
    QStringList Seen() const { return seen_; }

   private:
    QTimer timer_;
    QStringList seen_;
};

// Neither the page nor the network can make the browser ask the user
// anything.
TEST_F(ListenWindowTest, BrowserOpensNoDialog) {
    SetSound(server.Address("/sound.mp3"), "name");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        QWidget* box = BrowserBox(window);
        ASSERT_TRUE(WaitForPlayerPage(box));
        // Windows that existed before the script runs are allowed; any other top-level must be
        // invisible.
        const QWidgetList before = QApplication::topLevelWidgets();
        const DialogWatch dialogs(window);
        // The script calls alert, window.open, confirm and prompt. The expected answer, confirm
        // false and prompt null, is what the page gets when no dialog is shown.
        const QVariant answers = EvaluateInBox(
            box,
            QStringLiteral("alert('a'); window.open('about:blank'); JSON.stringify([confirm('b'), prompt('c', 'd')])"));
        QTest::qWait(500);
        EXPECT_EQ(dialogs.Seen(), QStringList());
        EXPECT_EQ(answers.toString(), QStringLiteral("[false,null]"));
        for (QWidget* widget : QApplication::topLevelWidgets())
            EXPECT_TRUE(before.contains(widget) || !widget->isVisible())
                << "a new window: " << widget->metaObject()->className();
    });
}

TEST_F(ListenWindowTest, RefusesASoundBehindAnInvalidCertificate) {
    const SelfSignedCertificate certificate;
    SoundServer secure(*sound, &certificate);
    // A direct client with verification turned off first proves that the TLS server works. That
    // request is the one target the last check allows.
    httplib::SSLClient client("127.0.0.1", secure.Port());
    client.enable_server_certificate_verification(false);
    const httplib::Result served = client.Get("/sound.mp3");
    ASSERT_TRUE(served && served->status == 200) << "the TLS server itself does not work";

    SetSound(secure.Address("/sound.mp3"), "name");
    WhileListening(OpenListenWindow, [&](QWidget* window) {
        QWidget* box = BrowserBox(window);
        const DialogWatch dialogs(window);
        ASSERT_TRUE(WaitForPlayerPage(box));
        // The player must report a media error within 10 seconds, having played nothing (current
        // time 0) and having asked the user nothing.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return EvaluateInBox(box, QStringLiteral("document.getElementById('sound').error !== null")).toBool();
            },
            10000))
            << "the sound did not fail";
        EXPECT_EQ(CurrentTime(box), 0);
        EXPECT_EQ(dialogs.Seen(), QStringList());
    });
    // A second target would mean the player's request was served despite the self-signed
    // certificate.
    EXPECT_EQ(secure.Targets().size(), 1u) << "only the test's own client got through";
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv, false); }
