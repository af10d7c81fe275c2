// Start-up, side by side: from process start to the first window mapped on
// the display, for the program, for a minimal Qt Widgets program and for a
// plain Qt program that builds the main window's controls in code, started
// in turn round after round; and
// what deploying and attaching the skin, and adjusting it, cost in-process.
//
// Run on a display of its own without a window manager, where nothing else
// maps windows meanwhile (bench/app/run.sh does this under xvfb-run).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

#include "app/deploy.h"
#include "app/main_window.h"
#include "runtime/library.h"

extern char** environ;

namespace {

// Seconds from spawning `program` (with at most one argument) to the first
// window mapped on the root window; the program is killed then.
double SecondsToFirstMap(const char* program, const char* argument) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &events);
    // A round trip: the server has the event mask before the program starts.
    free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const auto start = std::chrono::steady_clock::now();
    char* const arguments[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t child = 0;
    posix_spawn(&child, program, nullptr, nullptr, arguments, environ);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
        free(event);
        if (mapped) break;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    xcb_disconnect(connection);
    return elapsed.count();
}

struct StartedProgram {
    const char* program;
    const char* argument;
};
constexpr StartedProgram kStartedPrograms[] = {
    {VARNOKE_MINIMAL_WINDOW, nullptr},
    {VARNOKE_MINIMAL_WINDOW, "--chinese-button"},
    {VARNOKE_CONTROLS_WINDOW, nullptr},
    {VARNOKE_EXECUTABLE, nullptr},
};
constexpr int kRounds = 30;

// The start-up times of every program, taken in rounds that start each once
// in turn, so that whatever else the machine does weighs on all alike.
const std::vector<double>& StartUpTimes(int program) {
    static const auto times = [] {
        std::vector<std::vector<double>> all(std::size(kStartedPrograms));
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < std::size(kStartedPrograms); ++i)
                all[i].push_back(SecondsToFirstMap(kStartedPrograms[i].program, kStartedPrograms[i].argument));
        return all;
    }();
    return times[program];
}

// Reports one start per repetition, from the rounds.
void BM_StartUpToWindowMapped(benchmark::State& state, int program) {
    static int repetition = 0;
    for (auto _ : state) state.SetIterationTime(StartUpTimes(program)[repetition++ % kRounds]);
}

// The fastest start shows the cost with the least disturbance from whatever
// else the machine runs.
void StartUpRuns(benchmark::internal::Benchmark* benchmark) {
    benchmark->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->Repetitions(kRounds)
        ->ReportAggregatesOnly(true)
        ->ComputeStatistics(
            "min", [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); });
}
BENCHMARK_CAPTURE(BM_StartUpToWindowMapped, minimal_qt_window, 0)->Apply(StartUpRuns);
BENCHMARK_CAPTURE(BM_StartUpToWindowMapped, minimal_qt_window_chinese_button, 1)->Apply(StartUpRuns);
BENCHMARK_CAPTURE(BM_StartUpToWindowMapped, same_controls_in_code, 2)->Apply(StartUpRuns);
BENCHMARK_CAPTURE(BM_StartUpToWindowMapped, varnoke, 3)->Apply(StartUpRuns);

// Varnoke's start over another program's in the same round, one round per
// repetition: the two started one right after the other, so the ratio of a
// round holds less of the machine's drift than the ratio of two medians.
void BM_StartUpRatio(benchmark::State& state, int program, int against) {
    static int repetition = 0;
    for (auto _ : state) {
        const int round = repetition++ % kRounds;
        state.SetIterationTime(StartUpTimes(program)[round]);
        state.counters["ratio"] = StartUpTimes(program)[round] / StartUpTimes(against)[round];
    }
}
BENCHMARK_CAPTURE(BM_StartUpRatio, varnoke_over_same_controls_in_code, 3, 2)->Apply(StartUpRuns);
BENCHMARK_CAPTURE(BM_StartUpRatio, varnoke_over_chinese_button, 3, 1)->Apply(StartUpRuns);

// Each iteration binds the engine afresh, as a start does.
void BM_DeploySkin(benchmark::State& state) {
    for (auto _ : state) {
        DeploySkin();
        ReleaseBoundLibraries();
    }
}
BENCHMARK(BM_DeploySkin)->Unit(benchmark::kMillisecond);

void BM_DeploySkinAndAdjustIt(benchmark::State& state) {
    for (auto _ : state) {
        DeploySkin();
        AdjustSkin();
        ReleaseBoundLibraries();
    }
}
BENCHMARK(BM_DeploySkinAndAdjustIt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ReleaseBoundLibraries();
    return 0;
}
