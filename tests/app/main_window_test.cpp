// MainWindow driven in-process on a real display: its layout, the parse and
// listen commands against pages served on loopback, and its keys.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <functional>

#include "app/embedded_files.h"
#include "app/fatal_box.h"
#include "app/main_window.h"
#include "app/qt_text.h"
#include "runtime/fatal.h"
#include "runtime/library.h"
#include "skin/exports.h"
#include "sound/fields.h"
#include "tests/support/shown_block.h"
#include "tests/support/site.h"
#include "tests/support/window_test_main.h"

using namespace Qt::StringLiterals;

namespace {

// Runs `action`. Should a modal window open meanwhile, `probe` sees it and
// the window is then closed, so that the action can return. True when one
// opened.
bool WhileModalOpens(const std::function<void()>& action, const std::function<void(QWidget*)>& probe) {
    // Only the first modal window that becomes visible is probed and closed. Once `opened` is set,
    // every later tick returns at once, even if another modal window shows.
    bool opened = false;
    // A modal window's exec runs a nested event loop inside `action`, so this timer keeps firing
    // there even though `action()` has not returned yet.
    QTimer poll;
    // A modal window is noticed within about one 20 ms tick of becoming visible.
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // This is null while no modal window is up. A modal that exists but is not yet visible is
        // skipped and looked at again on a later tick.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || opened) return;
        opened = true;
        probe(modal);
        // For a message box with buttons, clicking the first one ends its exec with that button's
        // result. Any other modal window is closed instead, and either way the nested loop ends so
        // `action` can return.
        if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && !box->buttons().isEmpty())
            box->buttons().first()->click();
        else
            modal->close();
    });
    // The timer runs only while `action` does, so `probe` never sees a modal opened before or
    // after it.
    poll.start();
    action();
    poll.stop();
    return opened;
}

// What a message box showed, read while it was open.
struct SeenMessageBox {
    // Fields are copied while the box is still open, because the box is gone by the time the
    // caller reads them.
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // This holds only the standard buttons, while `buttons` counts every button the box has,
    // custom ones included.
    QMessageBox::StandardButtons standardButtons;
    int buttons = 0;
    // True when the box has a parent widget, so false means it opened as a top-level window of its
    // own.
    bool hasOwner = false;
    Qt::TextFormat textFormat = Qt::AutoText;
    QString firstButtonText;
};

// False when the modal window is no message box.
bool See(QWidget* modal, SeenMessageBox& seen) {
    // `qobject_cast` yields null for any other class of modal window, and `seen` is then left as
    // it was.
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) return false;
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.standardButtons = box->standardButtons();
    seen.buttons = int(box->buttons().size());
    // The owner counts as a parent widget, not the transient window that a platform may attach.
    seen.hasOwner = box->parentWidget() != nullptr;
    seen.textFormat = box->textFormat();
    // This stays empty when the box has no buttons.
    if (!box->buttons().isEmpty()) seen.firstButtonText = box->buttons().first()->text();
    return true;
}

class MainWindowTest : public testing::Test {
   protected:
    // The sound fields are released before each window is made, so a test that expects `SoundLink`
    // absent or empty is not misled by a value an earlier test left behind.
    void SetUp() override {
        ReleaseSoundFields();
        // A `QPointer` becomes null when the window is deleted, which is how the Escape test
        // detects the close.
        window_ = CreateMainWindow();
        ASSERT_NE(window_, nullptr);
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_));
        // Keys reach a window's shortcuts only while it is the active one.
        window_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }
    // If the window was already deleted, `data()` is null and deleting it does nothing.
    void TearDown() override { delete window_.data(); }

    // Controls are found by object name. These are the same names the layout test checks, and a
    // missing name gives null.
    QLineEdit* Address() const { return window_->findChild<QLineEdit*>(u"编辑框_地址"_s); }
    QPlainTextEdit* Information() const { return window_->findChild<QPlainTextEdit*>(u"编辑框_信息"_s); }
    QPushButton* Button(const QString& name) const { return window_->findChild<QPushButton*>(name); }

    // Tests read the request count and the information box as soon as the click returns, so a
    // parse runs to its end inside the click.
    void Parse(const std::string& path) {
        Address()->setText(QString::fromStdString(server_.Address(path)));
        QTest::mouseClick(Button(u"按钮1"_s), Qt::LeftButton);
    }

    LoopbackSite server_;
    QPointer<QWidget> window_;
};

TEST_F(MainWindowTest, ShowsEveryControlWhereItsDescriptionPutsIt) {
    struct Control {
        QString name;
        const char* className;
        QRect geometry;
        QString text;
        bool takesFocus;
    };
    // Geometries are in window coordinates. The picture box starts at x = -3, three pixels left of
    // the client area, which the banner test relies on.
    const Control controls[] = {
        {u"图片框1"_s, "QLabel", {-3, 0, 470, 152}, {}, false},
        {u"编辑框_地址"_s, "QLineEdit", {8, 157, 368, 25}, u"http://www.echo.example/sound/3638"_s, true},
        {u"按钮1"_s, "QPushButton", {382, 157, 72, 24}, u"按钮"_s, true},
        {u"编辑框_信息"_s, "QPlainTextEdit", {7, 186, 450, 183}, {}, true},
        {u"按钮2"_s, "QPushButton", {8, 373, 104, 24}, u"在线试听"_s, true},
        {u"按钮3"_s, "QPushButton", {352, 372, 104, 25}, u"反馈建议"_s, true},
        {u"透明标签1"_s, "QLabel", {132, 376, 200, 24}, u"Varnoke 开发组 · 2026年12月"_s, false},
    };
    // `SCOPED_TRACE` names the control in any failure from this iteration.
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name.toStdString());
        auto* widget = window_->findChild<QWidget*>(control.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), control.className);
        EXPECT_EQ(widget->geometry(), control.geometry);
        EXPECT_TRUE(widget->isVisible() && widget->isEnabled());
        // Labels must have `Qt::NoFocus`, and every other control must have some other focus
        // policy.
        EXPECT_EQ(widget->focusPolicy() != Qt::NoFocus, control.takesFocus);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), control.text);
        }
        // Only controls with text are checked here. The information box's pixel size is checked
        // separately below.
        if (!control.text.isEmpty()) {
            // The pixel size the layout was drawn for, in the simplified
            // Chinese face whatever the locale.
            const QFontInfo font(widget->font());
            // `QFontInfo` reports the face actually resolved on this machine, not the one
            // requested, so this fails wherever that face is missing.
            EXPECT_EQ(font.family(), u"Noto Sans CJK SC"_s);
            EXPECT_EQ(font.pixelSize(), 12);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), control.text);
            // Neither flag is set, so Enter on a focused button does not click it, as the Enter
            // test expects.
            EXPECT_FALSE(button->isDefault() || button->autoDefault());
        }
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->text(), control.text);
        }
    }

    QPlainTextEdit* information = Information();
    EXPECT_TRUE(information->toPlainText().isEmpty());
    EXPECT_FALSE(information->isReadOnly());
    // Tab moves the focus instead of inserting a tab character. The Tab order test starts from
    // this box and relies on that.
    EXPECT_TRUE(information->tabChangesFocus());
    EXPECT_EQ(information->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(information->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(information->font().pixelSize(), 12);
    EXPECT_EQ(information->font().weight(), QFont::Normal);
}

TEST_F(MainWindowTest, IsAFixedWindowCentredWithoutMaximiseButton) {
    // No window manager on the test display: the nominal frame stands in.
    const QRect screen = window_->screen()->geometry();
    // A 470×427 outer frame is centred, and the client area sits 3 px in and 26 px down. On a
    // 1920×1080 screen this gives x = (1920−470)/2+3 = 728 and y = (1080−427)/2+26 = 352, with a
    // size of 464×398.
    EXPECT_EQ(window_->geometry(), QRect((screen.width() - 470) / 2 + 3, (screen.height() - 427) / 2 + 26, 464, 398));
    // Equal minimum and maximum sizes make the window impossible to resize.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_EQ(window_->windowTitle(), u"Varnoke - www.varnoke.example"_s);
    const Qt::WindowFlags flags = window_->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowStaysOnTopHint);
}

TEST_F(MainWindowTest, ShowsTheBannerUnscaledAndCutOffByItsBox) {
    // The embedded banner is 153 rows high, one more than the 152-high box, so the last row falls
    // outside it.
    const QImage banner = PngPixmap(BannerImage).toImage();
    ASSERT_EQ(banner.size(), QSize(470, 153));
    // `grab` renders the window's own widgets, so no other window on the display can change these
    // pixels.
    const QImage shown = window_->grab().toImage();
    // The box starts three pixels left of the client area.
    for (const QPoint point : {QPoint(0, 0), QPoint(60, 66), QPoint(200, 80), QPoint(463, 151)})
        EXPECT_EQ(shown.pixel(point), banner.pixel(point + QPoint(3, 0))) << point.x() << "," << point.y();
    // The banner's last row lies below the box.
    EXPECT_EQ(shown.pixel(200, 152), window_->palette().color(QPalette::Window).rgb());
}

TEST_F(MainWindowTest, CreatedEventTurnedTheSkinsHueBeforeTheWindowShows) {
    // Creating a second, unshown window is enough to turn the hue, which shows the turn happens
    // before any show.
    auto* later = CreateMainWindow();
    ASSERT_FALSE(later->isVisible());
    const int adjusted = QApplication::palette().color(QPalette::Highlight).hsvHue();
    // The hue read after this call is taken as the unturned one. `AdjustSkin` then turns it again
    // before the window goes away.
    BoundFunction<SkinH_AdjustHSVFn>(kSkinH_AdjustHSV)(0, 0, 0);
    const int original = QApplication::palette().color(QPalette::Highlight).hsvHue();
    AdjustSkin();
    delete later;
    // The turned hue must lie 80° below the original. Adding 360 keeps the difference non-negative
    // across the wrap: an original of 10 and a turned hue of 290 give (10−290+360)%360 = 80.
    EXPECT_EQ((original - adjusted + 360) % 360, 80);
    EXPECT_TRUE(qApp->styleSheet().contains(u"border-radius: 3px"_s));
}

TEST_F(MainWindowTest, ParseFetchesFourTimesAndAppendsOneBlock) {
    // The arguments are the link, duration, cover and name, in the order `ShownBlock` takes them
    // reversed.
    server_.Serve("/sound/1", SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风"));
    Parse("/sound/1");
    // One parse fetches the same page four times. The live test counts four requests per parse as
    // well.
    EXPECT_EQ(server_.Requests("/sound/1"), 4);
    EXPECT_EQ(Information()->toPlainText(),
              ShownBlock(u"夏日的风"_s, u"03:25"_s, u"http://127.0.0.1/c/1.jpg"_s, u"http://127.0.0.1/s/1.mp3"_s));
    // The fields stay set after the parse, and the listen button reads them later.
    EXPECT_EQ(SoundLink.View(), "http://127.0.0.1/s/1.mp3");
    EXPECT_EQ(ToQString(SoundName), u"夏日的风"_s);
}

TEST_F(MainWindowTest, ParsesALongPage) {
    // The fields are embedded in about 100 KiB of surrounding text, which checks that they are
    // found in a long page.
    server_.Serve("/sound/long", SoundPageAmidProse(100 * 1024, "http://127.0.0.1/s/1.mp3", "03:25",
                                                    "http://127.0.0.1/c/1.jpg", "夏日的风"));
    Parse("/sound/long");
    EXPECT_EQ(Information()->toPlainText(),
              ShownBlock(u"夏日的风"_s, u"03:25"_s, u"http://127.0.0.1/c/1.jpg"_s, u"http://127.0.0.1/s/1.mp3"_s));
}

TEST_F(MainWindowTest, SecondParseAppendsItsBlockDirectlyBelowTheFirst) {
    server_.Serve("/sound/1", SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风"));
    server_.Serve("/sound/2", SoundPage("http://127.0.0.1/s/2.mp3", "00:48", "http://127.0.0.1/c/2.jpg", "雨"));
    Parse("/sound/1");
    // The second parse replaces every field, while its block is appended with nothing in between.
    Parse("/sound/2");
    EXPECT_EQ(Information()->toPlainText(),
              ShownBlock(u"夏日的风"_s, u"03:25"_s, u"http://127.0.0.1/c/1.jpg"_s, u"http://127.0.0.1/s/1.mp3"_s) +
                  ShownBlock(u"雨"_s, u"00:48"_s, u"http://127.0.0.1/c/2.jpg"_s, u"http://127.0.0.1/s/2.mp3"_s));
    EXPECT_EQ(SoundLink.View(), "http://127.0.0.1/s/2.mp3");
    EXPECT_EQ(SoundDuration.View(), "00:48");
    EXPECT_EQ(SoundCover.View(), "http://127.0.0.1/c/2.jpg");
    EXPECT_EQ(ToQString(SoundName), u"雨"_s);
}

TEST_F(MainWindowTest, BlockGoesToTheVeryEndWhateverTheUserSelectedAndCannotBeUndone) {
    server_.Serve("/sound/1", SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风"));
    QPlainTextEdit* information = Information();
    information->setFocus();
    // Chinese arrives from the input method as a committed string.
    QInputMethodEvent typedChinese;
    // A committed input-method string inserts the text the way a Chinese input method would.
    typedChinese.setCommitString(u"我的笔记"_s);
    QApplication::sendEvent(information, &typedChinese);
    QTest::keyClick(information, Qt::Key_Return);
    QTest::keyClicks(information, u"second line"_s);
    // Twelve extra lines make the text taller than the 183-px box, so the scroll position can be
    // checked below.
    for (int line = 0; line < 12; ++line) QTest::keyClick(information, Qt::Key_Return);
    QTextCursor selection(information->document());
    selection.setPosition(1);
    // Characters 1–3 are selected inside the user's own text. The block must still go after all of
    // it, and the selection must not be replaced.
    selection.setPosition(3, QTextCursor::KeepAnchor);
    information->setTextCursor(selection);
    const QString typed = information->toPlainText();

    Parse("/sound/1");
    const QString expected =
        typed + ShownBlock(u"夏日的风"_s, u"03:25"_s, u"http://127.0.0.1/c/1.jpg"_s, u"http://127.0.0.1/s/1.mp3"_s);
    EXPECT_EQ(information->toPlainText(), expected);
    // `characterCount` includes the final paragraph separator, so count − 1 is the position just
    // past the last character.
    EXPECT_EQ(information->textCursor().position(), information->document()->characterCount() - 1);
    // Scrolled down to the caret behind the block.
    EXPECT_GT(information->verticalScrollBar()->value(), 0);
    EXPECT_TRUE(information->viewport()->rect().contains(information->cursorRect()));

    // Undo leaves the whole text, typed part included, exactly as the parse left it.
    QTest::keyClick(information, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(information->toPlainText(), expected);
}

TEST_F(MainWindowTest, AddressBoxReadsInTheSystemsCodePage) {
    Address()->setText(u"声音한/a"_s);
    // `EditText` gives the box's text in the system's code page. A character that code page cannot
    // hold, like the Hangul syllable here, becomes '?'.
    EXPECT_EQ(EditText(Address()).View(), "\xC9\xF9\xD2\xF4?/a");
    Address()->clear();
    EXPECT_EQ(TextLength(EditText(Address())), 0);
}

TEST_F(MainWindowTest, FailedFetchStillAppendsABlockOfEmptyValues) {
    // The three cases are an empty address, a path the site does not serve, and a loopback address
    // on port 1.
    const std::string cases[] = {"", server_.Address("/no/such/page"), "http://127.0.0.1:1/sound/1"};
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        // The box is cleared each round, so each case must produce exactly one block of empty
        // values.
        Information()->clear();
        Address()->setText(QString::fromStdString(address));
        QTest::mouseClick(Button(u"按钮1"_s), Qt::LeftButton);
        EXPECT_EQ(Information()->toPlainText(), ShownBlock({}, {}, {}, {}));
        EXPECT_TRUE(SoundLink.View().empty());
    }
}

TEST_F(MainWindowTest, LongLinkWrapsInsideTheBoxWithoutHorizontalScrolling) {
    // The link has 3000 letters and no break points, so wrapping has to split inside the word.
    const std::string link = "http://127.0.0.1/s/" + std::string(3000, 'a') + ".mp3";
    server_.Serve("/sound/long", SoundPage(link, "01:00", "http://127.0.0.1/c/1.jpg", "长"));
    Parse("/sound/long");
    QPlainTextEdit* information = Information();
    EXPECT_EQ(information->size(), QSize(450, 183));
    EXPECT_FALSE(information->horizontalScrollBar()->isVisible());
    EXPECT_EQ(information->horizontalScrollBar()->maximum(), 0);
    const QTextBlock linkLine = information->document()->find(u"Echo链接："_s).block();
    ASSERT_TRUE(linkLine.isValid());
    // More than ten layout lines show the link was wrapped instead of scrolled sideways.
    EXPECT_GT(linkLine.layout()->lineCount(), 10);
    // The separator line fits the box's width.
    EXPECT_EQ(information->document()->firstBlock().layout()->lineCount(), 1);
}

TEST_F(MainWindowTest, ListenBeforeAnyLinkShowsTheMessageBoxAndOpensNothing) {
    // Before any parse, and after a page that has every field but the link.
    std::string page = SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风");
    // Renaming the 8-character attribute hides the link, while the duration, cover and name stay
    // readable.
    page.replace(page.find("data-url"), 8, "data-src");
    server_.Serve("/sound/nolink", page);
    // The first round runs before any parse. The second runs after a page that set every field but
    // the link.
    for (const bool parsedFirst : {false, true}) {
        SCOPED_TRACE(parsedFirst);
        if (parsedFirst) {
            Parse("/sound/nolink");
            ASSERT_EQ(SoundDuration.View(), "03:25");
        }
        SeenMessageBox seen;
        // The icon is preset to `Critical`, so the `NoIcon` check below fails if the probe never
        // ran.
        seen.icon = QMessageBox::Critical;
        bool parseBlocked = false;
        const int requestsBefore = server_.Requests("/sound/nolink");
        const bool opened =
            WhileModalOpens([&] { QTest::mouseClick(Button(u"按钮2"_s), Qt::LeftButton); },
                            [&](QWidget* modal) {
                                ASSERT_TRUE(See(modal, seen));
                                EXPECT_FALSE(seen.hasOwner);
                                // The whole program waits for the box: a click
                                // from the display on the parse button is lost.
                                Address()->setText(QString::fromStdString(server_.Address("/sound/nolink")));
                                QPushButton* parse = Button(u"按钮1"_s);
                                // The click goes through the window system, as a user's would.
                                // While the box is modal it must not reach the parse button, so
                                // the request count stays the same.
                                QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {},
                                                  parse->mapTo(window_, parse->rect().center()));
                                parseBlocked = server_.Requests("/sound/nolink") == requestsBefore;
                            });
        EXPECT_TRUE(opened);
        EXPECT_EQ(seen.title, u"信息："_s);
        EXPECT_EQ(seen.text, u"请输入链接地址后再进行试听！"_s);
        EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
        EXPECT_EQ(seen.buttons, 1);
        // Qt's own text, in Chinese under any locale.
        EXPECT_EQ(seen.firstButtonText, u"确定"_s);
        EXPECT_TRUE(parseBlocked);
        // Once the box is closed, no top-level window other than the main one is left showing.
        for (QWidget* topLevel : QApplication::topLevelWidgets())
            EXPECT_FALSE(topLevel->isVisible() && topLevel != window_) << topLevel->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, ListenAfterALinkOpensTheListenWindowModallyUntilItCloses) {
    server_.Serve("/sound/1", SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风"));
    Parse("/sound/1");
    QString opened;
    EXPECT_TRUE(WhileModalOpens([&] { QTest::mouseClick(Button(u"按钮2"_s), Qt::LeftButton); },
                                [&](QWidget* modal) { opened = modal->objectName(); }));
    // The listen window was modal, and once `WhileModalOpens` closed it, control returned with the
    // main window still up.
    EXPECT_EQ(opened, u"ListenWindow"_s);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowTest, FeedbackButtonDoesNothing) {
    server_.Serve("/sound/1", SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风"));
    Address()->setText(QString::fromStdString(server_.Address("/sound/1")));
    // No modal window, no request, no text and no field must result from the feedback button.
    const bool opened =
        WhileModalOpens([&] { QTest::mouseClick(Button(u"按钮3"_s), Qt::LeftButton); }, [](QWidget*) {});
    EXPECT_FALSE(opened);
    EXPECT_EQ(server_.Requests("/sound/1"), 0);
    EXPECT_TRUE(Information()->toPlainText().isEmpty());
    EXPECT_TRUE(SoundLink.IsAbsent());
    EXPECT_TRUE(window_->isVisible());
}

TEST_F(MainWindowTest, EscapeFromEitherEditBoxClosesTheWindow) {
    for (const QString& name : {u"编辑框_地址"_s, u"编辑框_信息"_s}) {
        SCOPED_TRACE(name.toStdString());
        // The previous round's Escape deleted the window, so a fresh one is built before the
        // second edit box is tried.
        if (window_.isNull()) SetUp();
        auto* box = window_->findChild<QWidget*>(name);
        box->setFocus();
        // Escape with Shift held does not close the window. Only plain Escape does.
        QTest::keyClick(box, Qt::Key_Escape, Qt::ShiftModifier);
        EXPECT_TRUE(window_->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
        // Deletion may be deferred to the event loop, so the test waits for the pointer to become
        // null.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window_.isNull(); }));
    }
}

TEST_F(MainWindowTest, InformationBoxHidesItsSelectionWithoutTheFocus) {
    QPlainTextEdit* information = Information();
    information->setPlainText(u"selected text"_s);
    information->selectAll();
    // The active group's highlight colour is what a focused selection is painted with.
    const QRgb highlight = information->palette().color(QPalette::Active, QPalette::Highlight).rgb();
    auto showsHighlight = [&] {
        const QImage shown = information->grab().toImage();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) == highlight) return true;
        return false;
    };
    information->setFocus();
    EXPECT_TRUE(showsHighlight());
    Address()->setFocus();
    // Without the focus, the selection is not painted, yet it still exists, as the check below
    // confirms.
    EXPECT_FALSE(showsHighlight());
    EXPECT_TRUE(information->textCursor().hasSelection());
}

TEST_F(MainWindowTest, TabAndShiftTabFollowTheFocusOrder) {
    // Starting from the information box, Tab visits the address box, the three buttons, and then
    // wraps back to the information box. Shift+Tab walks the same cycle in reverse.
    const QString forward[] = {u"编辑框_地址"_s, u"按钮1"_s, u"按钮2"_s, u"按钮3"_s, u"编辑框_信息"_s};
    Information()->setFocus();
    for (const QString& next : forward) {
        QTest::keyClick(window_->focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(window_->focusWidget()->objectName(), next);
    }
    const QString backward[] = {u"按钮3"_s, u"按钮2"_s, u"按钮1"_s, u"编辑框_地址"_s, u"编辑框_信息"_s};
    for (const QString& next : backward) {
        QTest::keyClick(window_->focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(window_->focusWidget()->objectName(), next);
    }
}

TEST_F(MainWindowTest, EnterStartsALineInTheInformationBoxAndDoesNothingElsewhere) {
    server_.Serve("/sound/1", SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风"));
    Address()->setText(QString::fromStdString(server_.Address("/sound/1")));
    for (const QString& name : {u"编辑框_地址"_s, u"按钮1"_s, u"按钮2"_s, u"按钮3"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto* control = window_->findChild<QWidget*>(name);
        control->setFocus();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
            // Enter and Return on the address box or a button must open nothing and leave the
            // focus where it was.
            const bool opened = WhileModalOpens([&] { QTest::keyClick(control, key); }, [](QWidget*) {});
            EXPECT_FALSE(opened);
            EXPECT_EQ(window_->focusWidget(), control);
        }
    }
    // No parse ran, even though the address box held a served page's address.
    EXPECT_EQ(server_.Requests("/sound/1"), 0);
    EXPECT_TRUE(Information()->toPlainText().isEmpty());

    Information()->setFocus();
    QTest::keyClicks(Information(), u"a"_s);
    QTest::keyClick(Information(), Qt::Key_Return);
    QTest::keyClicks(Information(), u"b"_s);
    // In the information box, Return inserts a line break between the typed characters.
    EXPECT_EQ(Information()->toPlainText(), u"a\nb"_s);
}

TEST(FatalErrorBoxTest, ShowsTheReportWithTheErrorIconAndOneOkButton) {
    SeenMessageBox seen;
    // `hasOwner` is preset to true, so the false check below proves the probe actually read the
    // box.
    seen.hasOwner = true;
    // The trailing "<b>" must appear literally, which together with `Qt::PlainText` shows the
    // message is not read as rich text.
    const bool opened = WhileModalOpens([] { ShowFatalErrorBox(FatalReportText(6, "调用DLL命令后发现堆栈错误 <b>")); },
                                        [&](QWidget* modal) { ASSERT_TRUE(See(modal, seen)); });
    EXPECT_TRUE(opened);
    EXPECT_EQ(seen.title, u"错误"_s);
    EXPECT_EQ(seen.text, u"运行时出错!\n\n错误代码：6\n\n错误信息：调用DLL命令后发现堆栈错误 <b>\n"_s);
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_EQ(seen.standardButtons, QMessageBox::Ok);
    EXPECT_EQ(seen.textFormat, Qt::PlainText);
    EXPECT_FALSE(seen.hasOwner);
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTests(argc, argv, true); }
