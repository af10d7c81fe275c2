#include "app/listen/listen_window.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QShortcut>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <memory>
#include <string_view>
#include <vector>

#include "app/chinese.h"
#include "app/descriptions.h"
#include "app/listen/browser_box.h"
#include "app/qt_text.h"
#include "app/site.h"
#include "app/window_place.h"
#include "sound/fields.h"
#include "text/codepage.h"

namespace {

// The player's own settings, passed on as they are: its colours, looping and
// starting at once, each introduced by "&amp;".
constexpr std::string_view kPlayerSettings =
    "&amp;bg=0xeeeeee&amp;leftbg=0xADADAD&amp;lefticon=0x333333&amp;rightbg=0xA3A3A3"
    "&amp;rightbghover=0x6E6E6E&amp;righticon=0x030303&amp;righticonhover=0xffffff"
    "&amp;text=0x666666&amp;slider=0x666666&amp;track=0xFFFFFF&amp;border=0x666666"
    "&amp;loader=0x999999&amp;loop=yes&amp;autostart=yes";
static_assert(kPlayerSettings.size() == 284);

constexpr char kBrowserBoxName[] = "超文本浏览框1";
constexpr QSize kOuterSize(386, 81);

const Text& CaptionStart() {
    static const Text start = Utf8ToAnsi("正在试听：");
    return start;
}

// The created event: the caption names the sound, and the browser box loads
// the player with the sound's link.
void LoadPlayer(QWidget* window) {
    window->setWindowTitle(ToQString(ConcatText(CaptionStart(), SoundName, " - ", kMakerSite)));
    SetBrowserBoxAddress(window->findChild<QWidget*>(kBrowserBoxName),
                         ConcatText("http://", kPlayerHost, "/player.swf?soundFile=", SoundLink, kPlayerSettings));
}

struct EnabledState {
    QPointer<QWidget> window;
    bool enabled;
};

std::vector<EnabledState> DisableOtherWindows(const QWidget* listenWindow) {
    std::vector<EnabledState> states;
    for (QWidget* other : QApplication::topLevelWidgets()) {
        if (other == listenWindow) continue;
        states.push_back({other, other->isEnabled()});
        other->setEnabled(false);
    }
    return states;
}

void RestoreEnabledStates(std::vector<EnabledState>& states) {
    for (const EnabledState& state : states)
        if (state.window) state.window->setEnabled(state.enabled);
    states.clear();
}

// The program's main window, which the listen window belongs to: window
// managers keep it above that window and group the two.
QWindow* MainWindowHandle() {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("MainWindow") && window->isVisible()) return window->windowHandle();
    return nullptr;
}

// Showing the window makes it the main window's child. Closing it gives the
// other windows their enabled states back, before the window goes, and ends
// the window's message loop.
class ListenWindowWatch final : public QObject {
   public:
    ListenWindowWatch(std::vector<EnabledState>& disabled, QEventLoop& loop) : disabled_(disabled), loop_(loop) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Not earlier: the browser box makes the window's native window
            // anew while its children are shown, and the window system reads
            // the parent when the window itself is shown, next.
            static_cast<QWidget*>(watched)->windowHandle()->setTransientParent(MainWindowHandle());
        } else if (event->type() == QEvent::Close) {
            RestoreEnabledStates(disabled_);
            loop_.quit();
        }
        return false;
    }

   private:
    std::vector<EnabledState>& disabled_;
    QEventLoop& loop_;
};

}  // namespace

void PrepareListenWindow() {
    // The web engine's sandbox refuses to run as root.
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Screen readers get the player's controls only with this; the web engine
    // builds their accessible tree only while one is in use.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
}

void OpenListenWindow() {
    const std::unique_ptr<QWidget> window(CreateWindowFromDescription("ListenWindow"));
    if (window == nullptr) return;
    ReplaceWithBrowserBox(window->findChild<QWidget*>(kBrowserBoxName));
    UseWindowFont(window.get());
    // A dialog: window systems make only dialogs transient for their parent.
    window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint);
    PlaceWindow(window.get(), kOuterSize);
    window->setWindowModality(Qt::ApplicationModal);
    // Esc alone, wherever the focus is: in the browser, or in the disabled
    // main window, which a Wayland compositor gives the keyboard when it is
    // clicked and whose own keys the modal window blocks.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
    escape->setContext(Qt::ApplicationShortcut);
    QObject::connect(escape, &QShortcut::activated, window.get(), &QWidget::close);
    LoadPlayer(window.get());
    std::vector<EnabledState> disabled;
    QEventLoop loop;
    ListenWindowWatch watch(disabled, loop);
    window->installEventFilter(&watch);
    window->show();
    disabled = DisableOtherWindows(window.get());
    loop.exec();
    window->removeEventFilter(&watch);
    RestoreEnabledStates(disabled);
}
