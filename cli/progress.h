// Progress of the downloads on standard error, and the lines that must not
// tangle with it. Progress is drawn only when it is switched on (standard
// error is a terminal and the user did not ask for quiet): one line, redrawn
// in place at most ten times a second, for the file that last moved.
//
//   FileProgress progress{.name = "雨.mp3", .total = 1000};
//   progress.done = 500; ShowProgress(progress);   // "雨.mp3  500 B / 1000 B  50%  ..."
//   FinishProgress(progress);                     // final state, then a line break
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

struct FileProgress {
    std::string name;
    int64_t done = 0;                // bytes in the file
    std::optional<int64_t> total{};  // the whole file, when known
    int64_t resumedFrom = 0;         // bytes that were there before this run
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

void SwitchProgressOn();

// The line that shows the file: "\r", its name cut to 40 bytes, the bytes
// so far, and when known the total and percentage; then the rate and, when
// the total is known, the time left (below 100 days), or "0 B/s stalled";
// ending with the terminal's erase to the end of the line.
std::string ProgressLine(const FileProgress& progress, bool stalled);

// Redraws the progress line with this file when a tenth of a second has
// passed since the line was last drawn, for whichever file.
void ShowProgress(const FileProgress& progress);

// Draws the file's final state and ends the line.
void FinishProgress(const FileProgress& progress);

// While it lives, a thread of its own redraws the line of a download that
// has received nothing for kStallShown: its rate 0 and "stalled", where
// the line would otherwise stand still on the last rate.
inline constexpr auto kStallShown = std::chrono::seconds(3);
class StallWatch {
   public:
    explicit StallWatch(const FileProgress& progress);
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    // The download after its latest read.
    void Update(const FileProgress& progress);

   private:
    std::mutex mutex_;
    FileProgress latest_;
    std::chrono::steady_clock::time_point lastMoved_;
    std::condition_variable_any wake_;
    std::jthread watch_;  // last: stopped and joined first
};

// Writes the line, with its terminal controls shown as U+FFFD (ForTerminal),
// and a line break to standard error, first ending a progress line that is
// drawn. Safe from any thread.
void PrintToStderr(std::string_view line);

// Ends a drawn progress line with async-signal-safe calls only: for the
// signal handler that ends the process.
void EndProgressLineFromSignal();

// "1023 B", "1.5 KiB", "12.3 MiB", "1.02 GiB".
std::string ByteCount(int64_t bytes);
