// The probe module itself: one export, ProbeEvaluate.
#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

extern "C" QVariant ProbeEvaluate(QWidget* box, const QString& script) {
    auto* view = qobject_cast<QWebEngineView*>(box);
    // A box that is not a web view returns an invalid QVariant without running the script.
    if (view == nullptr) return {};
    struct Outcome {
        bool done = false;
        QVariant value;
        QEventLoop loop;
    };
    // The callback may come after the wait gave up.
    const auto outcome = std::make_shared<Outcome>();
    // The callback holds only a weak reference, so a result arriving after this function returned
    // finds the outcome gone and touches nothing.
    const std::weak_ptr<Outcome> waiting = outcome;
    view->page()->runJavaScript(script, [waiting](const QVariant& value) {
        if (const auto result = waiting.lock()) {
            result->done = true;
            result->value = value;
            result->loop.quit();
        }
    });
    // After 1000 ms the timer quits only this loop, and the function returns whatever value holds,
    // which is invalid if no result came.
    QTimer::singleShot(1000, &outcome->loop, &QEventLoop::quit);
    // Skips exec when the result has already arrived, because a quit sent before exec would not
    // end the loop.
    if (!outcome->done) outcome->loop.exec();
    return outcome->value;
}
