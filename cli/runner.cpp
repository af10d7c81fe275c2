/*
 * Runs work on each address on up to `jobs` threads, while the calling thread prints the outcomes
 * in the addresses' order. Workers take indices from an atomic counter and store each outcome in
 * its own slot under the mutex. The caller waits for each slot in turn, prints its error and
 * output, and returns whether none failed.
 */
#include "cli/runner.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/progress.h"

void WriteStdout(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool RunInOrder(const std::vector<std::string>& addresses, int jobs,
                const std::function<AddressOutcome(const std::string&)>& work) {
    std::vector<std::optional<AddressOutcome>> outcomes(addresses.size());
    std::mutex mutex;
    std::condition_variable finished;
    std::atomic<size_t> next = 0;
    const auto worker = [&] {
        // next++ hands each index to exactly one worker.
        for (size_t i; (i = next++) < addresses.size();) {
            AddressOutcome outcome = work(addresses[i]);
            const std::lock_guard lock(mutex);
            outcomes[i] = std::move(outcome);
            finished.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    // No more threads than addresses: 3 addresses with jobs 8 start 3 threads.
    const size_t count = std::min(size_t(jobs), addresses.size());
    for (size_t i = 0; i < count; ++i) workers.emplace_back(worker);

    bool allSucceeded = true;
    for (size_t i = 0; i < addresses.size(); ++i) {
        std::unique_lock lock(mutex);
        // Workers notify all waiters, because the slot waited on may be any index.
        finished.wait(lock, [&] { return outcomes[i].has_value(); });
        const AddressOutcome outcome = std::move(*outcomes[i]);
        // The lock is released before printing, so workers can keep storing outcomes in the
        // meantime.
        lock.unlock();
        if (!outcome.error.empty()) {
            allSucceeded = false;
            PrintToStderr(outcome.error);
        }
        WriteStdout(outcome.output);
    }
    return allSucceeded;
}
