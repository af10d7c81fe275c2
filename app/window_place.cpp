#include "app/window_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

void Centre(QWidget* window, QMargins frame, bool frameReported) {
    const QSize outerSize = window->size().grownBy(frame);
    QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen->geometry();
    const QPoint outerTopLeft(area.x() + (area.width() - outerSize.width()) / 2,
                              area.y() + (area.height() - outerSize.height()) / 2);
    // A window without a frame is placed by its client area.
    window->move(frameReported ? outerTopLeft : outerTopLeft + QPoint(frame.left(), frame.top()));
}

// A Wayland compositor that maximises a surface requires the next frame
// to fill the maximised size, and ends the client that commits another:
// a window of fixed size cannot comply. Its surface is given up and made
// anew, which sheds the forced state; the widgets and what they hold stay.
void UndoForcedState(QWidget* window) {
    const Qt::WindowStates normal = window->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        window->hide();
        window->setWindowState(normal);
        window->show();
    } else {
        window->setWindowState(normal);
    }
}

// Watches a placed window for the window system's first report of its
// frame, and for states forced on it.
class FixedWindowWatch : public QObject {
   public:
    explicit FixedWindowWatch(QWidget* window) : QObject(window) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Show:
                if (!frameSeen_ && window->windowHandle() != nullptr) {
                    const QMargins frame = window->windowHandle()->frameMargins();
                    frameSeen_ = !frame.isNull();
                    if (frameSeen_) Centre(window, frame, true);
                }
                break;
            case QEvent::WindowStateChange:
                // Handled before the window paints in the forced state.
                if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) UndoForcedState(window);
                break;
            default: break;
        }
        return false;
    }

   private:
    bool frameSeen_ = false;
};

}  // namespace

void PlaceWindow(QWidget* window, QSize outerSize) {
    window->setFixedSize(outerSize.shrunkBy(kNominalFrame));
    Centre(window, kNominalFrame, false);
    window->installEventFilter(new FixedWindowWatch(window));
}
