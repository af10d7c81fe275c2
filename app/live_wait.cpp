#include "app/live_wait.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>
#include <QWindow>

#include <atomic>
#include <future>

#include "app/fatal_box.h"

namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::NativeGesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop: return true;
        default: return false;
    }
}

// The one window that may open during a wait is the fatal error box, which
// must still be answerable.
bool ForModalWindow(QObject* target) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return false;
    if (target == modal->windowHandle()) return true;
    auto* widget = qobject_cast<QWidget*>(target);
    return widget != nullptr && (widget == modal || modal->isAncestorOf(widget));
}

}  // namespace

// Sees every event of the application while it exists: drops input, and
// holds the window's close back until the waiting code has unwound, so the
// window is never deleted under it.
struct LiveWait::Guard : QObject {
    QPointer<QWidget> window;
    std::function<void()> abandonWork;
    bool closed = false;
    bool abandoned = false;

    Guard(QWidget* watched, std::function<void()> abandon) : window(watched), abandonWork(std::move(abandon)) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        qApp->installEventFilter(this);
    }
    ~Guard() override {
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        if (closed && window) QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    }

    void Abandon() {
        if (abandoned) return;
        abandoned = true;
        abandonWork();
    }

    bool eventFilter(QObject* target, QEvent* event) override {
        if (IsUserInput(event->type())) return !ForModalWindow(target);
        if (target != window || event->type() != QEvent::Close) return false;
        closed = true;
        Abandon();
        event->ignore();
        return true;
    }
};

LiveWait::LiveWait(QWidget* window, std::function<void()> abandon)
    : guard_(std::make_unique<Guard>(window, std::move(abandon))) {}

LiveWait::~LiveWait() = default;

bool LiveWait::Run(const std::function<void()>& work) {
    if (guard_->abandoned) return false;
    QEventLoop loop;
    std::atomic<bool> ended = false;
    std::promise<void> finished;
    // A pooled thread: what a thread builds up for itself, as the code page
    // tables of a conversion, serves the next fetch too.
    QThreadPool::globalInstance()->start([&] {
        work();
        ended = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        finished.set_value();
    });
    loop.exec();
    // The loop also ends when the application quits; the work must not
    // outlive the wait.
    if (!ended) guard_->Abandon();
    WaitForWorker([&] { finished.get_future().wait(); });
    return !guard_->abandoned;
}
