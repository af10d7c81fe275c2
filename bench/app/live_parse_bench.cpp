// A parse of a 200 KB and of a 64 MB sound page served on loopback by the
// real main window's parse command, beside the same parse made the way it
// was before the fetches left the UI thread: the four fetches and
// extractions on the UI thread itself. For each, the parse's time and the
// longest gap between two turns of the UI thread's event loop, seen by a
// 5 ms timer. Run on a display (bench/app/run.sh).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <string>

#include "app/deploy.h"
#include "app/descriptions.h"
#include "app/main_window.h"
#include "runtime/library.h"
#include "sound/fields.h"
#include "tests/app/page_server.h"
#include "web/fetch.h"

using namespace Qt::StringLiterals;

namespace {

PageServer& Server() {
    static PageServer server;
    return server;
}

// The page of about `bytes` bytes, its fields amid Chinese prose.
std::string PageAddress(int64_t bytes) {
    const std::string path = "/sound/" + std::to_string(bytes);
    static int64_t served = 0;
    if (served != bytes) {
        Server().Serve(path, SoundPageAmidProse(size_t(bytes / 2), "http://127.0.0.1/s/a.mp3", "05:12",
                                                "http://127.0.0.1/c/a.jpg", "大文件"));
        served = bytes;
    }
    return Server().Address(path);
}

// The longest time between two ticks of a 5 ms timer while it runs.
class LoopGapWatch {
   public:
    LoopGapWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
            last_ = clock_.nsecsElapsed();
        });
    }
    void Start() {
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    // In milliseconds, with the end of the watch as a last tick.
    double Stop() {
        timer_.stop();
        longest_ = std::max(longest_, clock_.nsecsElapsed() - last_);
        return double(longest_) / 1e6;
    }

   private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The parse as it ran before: every fetch and extraction on the UI thread.
void ParseOnTheUiThread(QWidget* window) {
    const QLineEdit* address = window->findChild<QLineEdit*>(u"编辑框_地址"_s);
    for (const SoundFieldRow& row : SoundFieldTable())
        StoreSoundField(row, ExtractSoundField(FetchPageText(EditText(address)), row));
    auto* information = window->findChild<QPlainTextEdit*>(u"编辑框_信息"_s);
    for (int line = 1; line <= kInfoBlockLines; ++line) AppendText(information, InfoBlockLine(line));
}

// One parse, run from the event loop as a click would run it; the longest
// gap between two turns of the loop meanwhile, in milliseconds.
double TimedParse(QWidget* window, void (*parse)(QWidget*)) {
    LoopGapWatch watch;
    double longestGap = 0;
    QTimer::singleShot(0, [&] {
        watch.Start();
        parse(window);
        longestGap = watch.Stop();
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    return longestGap;
}

void RunParses(benchmark::State& state, void (*parse)(QWidget*)) {
    const std::string address = PageAddress(state.range(0));
    QWidget* window = CreateMainWindow();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) state.SkipWithError("the window never showed");
    window->findChild<QLineEdit*>(u"编辑框_地址"_s)->setText(QString::fromStdString(address));
    auto* information = window->findChild<QPlainTextEdit*>(u"编辑框_信息"_s);
    // The first fetch of a run loads the HTTP layer: not part of a parse.
    TimedParse(window, parse);
    double longestGap = 0;
    for (auto _ : state) {
        longestGap = std::max(longestGap, TimedParse(window, parse));
        state.PauseTiming();
        information->clear();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = longestGap;
    delete window;
}

void BM_ParseSoundPage(benchmark::State& state) { RunParses(state, ParseSoundPage); }
void BM_ParseOnTheUiThread(benchmark::State& state) { RunParses(state, ParseOnTheUiThread); }

BENCHMARK(BM_ParseSoundPage)->Arg(200 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParseOnTheUiThread)->Arg(200 << 10)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    LoadWindowDescriptions();
    DeploySkin();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeWindowDescriptions();
    ReleaseBoundLibraries();
    return 0;
}
