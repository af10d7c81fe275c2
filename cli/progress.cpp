/*
 * Draws one shared progress line on standard error and keeps other standard-error lines from
 * tangling with it. Every write goes through one mutex. Draw limits redraws across all files, and
 * lineDrawn records whether a line stands open without a line break, so PrintToStderr and the
 * signal path can end it first. Each StallWatch runs a thread that redraws its download as stalled
 * once its byte count has stood still for kStallShown. Nothing is drawn unless SwitchProgressOn
 * was called.
 */
#include "cli/progress.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "cli/messages.h"
#include "text/utf8.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr size_t kShownNameBytes = 40;
// A time left beyond this is no estimate but a length no server will send
// (as 2^63 - 1 bytes): it is not shown.
constexpr double kLongestTimeLeftShown = 100.0 * 24 * 3600;

bool progressOn = false;
// Atomic because EndProgressLineFromSignal reads it without taking the mutex.
std::atomic<bool> lineDrawn = false;
Clock::time_point lastDrawn{};  // guarded by StderrMutex

std::mutex& StderrMutex() {
    static std::mutex mutex;
    return mutex;
}

void WriteStderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::string Duration(int64_t seconds) {
    char text[32];
    // 3725 seconds gives "1:02:05"; 125 gives "2:05".
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", (long long)(seconds / 3600),
                      (long long)(seconds / 60 % 60), (long long)(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", (long long)(seconds / 60), (long long)(seconds % 60));
    return text;
}

void Draw(const FileProgress& progress, bool finished, bool stalled = false) {
    const std::lock_guard lock(StderrMutex());
    // A finished draw always passes the limit, so a file's last state is never dropped.
    if (!finished && Clock::now() - lastDrawn < kRedrawInterval) return;
    WriteStderr(ProgressLine(progress, stalled) + (finished ? "\n" : ""));
    // After the final "\n" no line stands open.
    lineDrawn = !finished;
    lastDrawn = Clock::now();
}

}  // namespace

std::string ProgressLine(const FileProgress& progress, bool stalled) {
    std::string line = "\r" + std::string(Utf8Prefix(progress.name, kShownNameBytes)) + "  " + ByteCount(progress.done);
    if (progress.total) {
        line += " / " + ByteCount(*progress.total);
        // A total of 0 shows no percentage and so avoids dividing by zero; 500 of 1000 shows
        // "50%".
        if (*progress.total > 0) line += "  " + std::to_string(progress.done * 100 / *progress.total) + "%";
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - progress.started).count();
    // Only this run's bytes count: done 600, resumedFrom 400 after 2 seconds gives 100 B/s.
    const double rate = seconds > 0 ? double(progress.done - progress.resumedFrom) / seconds : 0;
    if (stalled) {
        line += "  0 B/s  " + Say(QT_TRANSLATE_NOOP("varnoke", "stalled"));
    } else if (rate > 0) {
        line += "  " + ByteCount(int64_t(rate)) + "/s";
        // Total 1000, done 600 at 100 B/s gives 4 seconds, shown as "0:04 left".
        const double secondsLeft = progress.total ? double(*progress.total - progress.done) / rate : 0;
        if (secondsLeft > 0 && secondsLeft < kLongestTimeLeftShown)
            line += "  " + Say(QT_TRANSLATE_NOOP("varnoke", "%1 left"), Duration(int64_t(secondsLeft)));
    }
    return line + "\x1b[K";
}

void SwitchProgressOn() { progressOn = true; }

void ShowProgress(const FileProgress& progress) {
    if (progressOn) Draw(progress, false);
}

void FinishProgress(const FileProgress& progress) {
    if (progressOn) Draw(progress, true);
}

StallWatch::StallWatch(const FileProgress& progress)
    : latest_(progress), lastMoved_(Clock::now()), watch_([this](std::stop_token stop) {
          std::unique_lock lock(mutex_);
          // The predicate is never true, so each wait lasts the full 500 ms unless a stop is
          // requested, and the loop then ends. mutex_ is held while Draw takes StderrMutex, always
          // in that order.
          while (!wake_.wait_for(lock, stop, kRedrawInterval * 5, [] { return false; }) && !stop.stop_requested())
              if (progressOn && Clock::now() - lastMoved_ >= kStallShown) Draw(latest_, false, true);
      }) {}

void StallWatch::Update(const FileProgress& progress) {
    const std::lock_guard lock(mutex_);
    // Only a change in done resets the stall clock; an Update with the same count keeps it
    // running.
    if (progress.done != latest_.done) lastMoved_ = Clock::now();
    latest_ = progress;
}

void PrintToStderr(std::string_view line) {
    const std::lock_guard lock(StderrMutex());
    // exchange lets only one caller end the open line.
    if (lineDrawn.exchange(false)) WriteStderr("\n");
    WriteStderr(ForTerminal(line) + "\n");
}

void EndProgressLineFromSignal() {
    // write is used instead of stdio because only async-signal-safe calls may run in the handler;
    // the "(void)!" discards the result.
    if (lineDrawn) (void)!write(STDERR_FILENO, "\n", 1);
}

std::string ByteCount(int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = double(bytes);
    int unit = -1;
    // The unit stops at TiB: 5242880 bytes gives "5.00 MiB", 104857600 gives "100 MiB".
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.2f %s" : value < 100 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
    return text;
}
