// A parse of a 200 KB sound page served on loopback: the parse button of the
// real main window (four fetches, extraction, the block appended) beside a
// shell pipeline doing the same four fetches and extractions with curl and
// grep. Then a parse of a 200 KB and of a 64 MB page by the main window's
// parse command, beside the same parse made the way it was before the
// fetches left the UI thread: the four fetches and extractions on the UI
// thread itself; for each, the parse's time and the longest gap between two
// turns of the UI thread's event loop, seen by a 5 ms timer. Run on a
// display (bench/app/run.sh).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "app/main_window.h"
#include "app/startup.h"
#include "sound/fields.h"
#include "tests/support/site.h"
#include "web/fetch.h"

using namespace Qt::StringLiterals;

namespace {

// The address of a page of about `bytes` bytes, its fields amid Chinese
// prose, half of it before them, on a server that lives for the whole run.
std::string PageAddress(int64_t bytes) {
    static LoopbackSite server;
    static std::set<int64_t> served;
    const std::string path = "/sound/" + std::to_string(bytes);
    if (served.insert(bytes).second)
        server.Serve(path, SoundPageAmidProse(size_t(bytes / 2), "http://127.0.0.1/s/a.mp3", "05:12",
                                              "http://127.0.0.1/c/a.jpg", "大文件"));
    return server.Address(path);
}

const std::string& LargePageAddress() {
    static const std::string address = PageAddress(200 << 10);
    return address;
}

void BM_ParseButton(benchmark::State& state) {
    QWidget* window = CreateMainWindow();
    window->show();
    window->findChild<QLineEdit*>(u"编辑框_地址"_s)->setText(QString::fromStdString(LargePageAddress()));
    auto* parse = window->findChild<QPushButton*>(u"按钮1"_s);
    auto* information = window->findChild<QPlainTextEdit*>(u"编辑框_信息"_s);
    for (auto _ : state) {
        QTest::mouseClick(parse, Qt::LeftButton);
        state.PauseTiming();
        information->clear();
        state.ResumeTiming();
    }
    delete window;
}
BENCHMARK(BM_ParseButton)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlAndGrep(benchmark::State& state) {
    const std::string& url = LargePageAddress();
    // Each field from a fetch of its own; the name converted as the program does.
    const std::string pipeline =
        "export LC_ALL=C; u='" + url +
        "'; "
        "curl -s \"$u\" | grep -a -o -m1 -P '<div class=\"voice-wp-left fl book_radio\" data-url=\"\\K.*?(?=\">)'; "
        "curl -s \"$u\" | grep -a -o -m1 -P '<span class=\"hide\">\\K.*?(?=</span>)'; "
        "curl -s \"$u\" | grep -a -o -m1 -P '<div class=\"voice-cover-bg\" "
        "style=\"background-image:url\\(\\K.*?(?=-500\\);\"></div>)'; "
        "curl -s \"$u\" | iconv -f UTF-8 -t GBK 2>/dev/null | grep -a -o -m1 -P '<h1 class=\"s_name\"  "
        "title=\"\\K.*?(?=\">)'";
    const std::string command = "sh -c '" + [&] {
        std::string quoted;
        for (char c : pipeline) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted;
    }() + "' > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("the pipeline failed");
}
BENCHMARK(BM_CurlAndGrep)->Unit(benchmark::kMillisecond)->UseRealTime();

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

struct TimedRun {
    double milliseconds = 0;
    double longestGap = 0;  // between two turns of the event loop, in ms
};

// One parse, run from the event loop as a click would run it.
TimedRun TimedParse(QWidget* window, void (*parse)(QWidget*)) {
    LoopGapWatch watch;
    QElapsedTimer clock;
    TimedRun run;
    QTimer::singleShot(0, [&] {
        watch.Start();
        clock.start();
        parse(window);
        run.milliseconds = double(clock.nsecsElapsed()) / 1e6;
        run.longestGap = watch.Stop();
        QCoreApplication::exit();
    });
    QCoreApplication::exec();
    return run;
}

// The parse command and the parse on the UI thread, one after the other in
// each iteration, so that whatever else the machine does weighs on both
// alike. The iteration's time is the parse command's; the counters give
// both means, their ratio and each one's longest gap.
void BM_ParseSoundPage(benchmark::State& state) {
    const std::string address = PageAddress(state.range(0));
    QWidget* window = CreateMainWindow();
    window->show();
    if (!QTest::qWaitForWindowExposed(window)) state.SkipWithError("the window never showed");
    window->findChild<QLineEdit*>(u"编辑框_地址"_s)->setText(QString::fromStdString(address));
    auto* information = window->findChild<QPlainTextEdit*>(u"编辑框_信息"_s);
    // Painting what the last parse and the clearing changed belongs to
    // neither parse, wherever it would let that happen.
    const auto clear = [information] {
        information->clear();
        QTest::qWait(30);
    };
    // The first fetch of a run loads the HTTP layer: not part of a parse.
    TimedParse(window, ParseSoundPage);
    double commandTime = 0, uiThreadTime = 0, commandGap = 0, uiThreadGap = 0;
    for (auto _ : state) {
        clear();
        const TimedRun parsed = TimedParse(window, ParseSoundPage);
        clear();
        const TimedRun blocking = TimedParse(window, ParseOnTheUiThread);
        state.SetIterationTime(parsed.milliseconds / 1e3);
        commandTime += parsed.milliseconds;
        uiThreadTime += blocking.milliseconds;
        commandGap = std::max(commandGap, parsed.longestGap);
        uiThreadGap = std::max(uiThreadGap, blocking.longestGap);
    }
    const double iterations = double(state.iterations());
    state.counters["command_ms"] = commandTime / iterations;
    state.counters["ui_thread_ms"] = uiThreadTime / iterations;
    state.counters["ratio"] = commandTime / uiThreadTime;
    state.counters["command_gap_ms"] = commandGap;
    state.counters["ui_thread_gap_ms"] = uiThreadGap;
    delete window;
}
BENCHMARK(BM_ParseSoundPage)->Arg(200 << 10)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSoundPage)->Arg(64 << 20)->Iterations(15)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    return RunWithWindows(argc, argv, {.fatalErrorBox = false, .quitOnLastWindowClosed = false}, [] {
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    });
}
