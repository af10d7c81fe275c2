/*
 * Fetches one sound page over HTTP within a time limit and a size cap, then turns it into a
 * PageSound or a message for the user; it also prints a sound as a text block or as JSON. Each
 * thread that reads pages gets one thread-local DeadlineWatch, which runs a watcher thread of its
 * own. A Deadline arms that watch for one ReadSoundPage call, and the watcher abandons the request
 * once the deadline passes. ReadSoundPage sends the GET and maps a status of 0 or one of 300 and
 * above to a message. It then has ReadPageBody collect the body piece by piece, checking the
 * deadline, the cap and Content-Length after each read.
 */
#include "cli/sound_page.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "cli/json.h"
#include "cli/messages.h"
#include "platform/wininet.h"
#include "sound/fields.h"
#include "text/text.h"
#include "text/transforms.h"
#include "text/utf8.h"
#include "web/request.h"
#include "web/response_head.h"

std::string StatusMessage(std::string_view head) {
    const int status = ResponseStatus(head);
    const std::string location(HeaderText(head, "location").value_or(""));
    // The layer follows redirects: one that reaches here was refused.
    if (status >= 300 && status < 400 && !location.empty()) {
        const std::string lower(ToLowerCase(Text(location)).View());
        if (lower.find("://") != std::string::npos && !lower.starts_with("http://") && !lower.starts_with("https://"))
            return Say(QT_TRANSLATE_NOOP("varnoke", "redirect to a non-http address refused: %1"), location);
        return Say(QT_TRANSLATE_NOOP("varnoke", "too many redirects, the last to %1"), location);
    }
    return Say(QT_TRANSLATE_NOOP("varnoke", "HTTP status %1"), std::to_string(status));
}

std::string FailureMessage(std::string otherwise) {
    const RequestFailure failure = LastRequestFailure();
    // Only an invalid server response gets its own message, with the layer's description; every
    // other failure code keeps the caller's text.
    if (failure.error == ERROR_HTTP_INVALID_SERVER_RESPONSE)
        return Say(QT_TRANSLATE_NOOP("varnoke", "the server's answer is malformed: %1"), failure.description);
    return otherwise;
}

std::string NoResponseMessage() { return Say(QT_TRANSLATE_NOOP("varnoke", "no connection, or no answer in time")); }

namespace {

// Room for a page's body at each read.
constexpr uint32_t kReadPiece = 64 * 1024;

// Abandons the request armed on it once its deadline has passed. Each
// thread that reads pages keeps one, with its thread, from page to page, so
// that a page starts no thread of its own.
class DeadlineWatch {
   public:
    // The watcher thread starts in the constructor; the members it reads are already built because
    // watch_ is declared after them.
    DeadlineWatch() : watch_([this](std::stop_token stop) { Watch(stop); }) {}

    void Arm(FetchAbandon& abandon, std::chrono::seconds limit) {
        {
            const std::lock_guard lock(mutex_);
            armed_ = &abandon;
            deadline_ = std::chrono::steady_clock::now() + limit;
            passed_ = false;
            // Bumping the generation ends any wait on an old deadline, so the watcher rereads
            // deadline_ and waits on the new one.
            ++generation_;
        }
        wake_.notify_one();
    }
    void Disarm() {
        const std::lock_guard lock(mutex_);
        armed_ = nullptr;
        // The bump wakes a watcher timing an old deadline, so it goes back to an untimed wait;
        // passed_ is left as it is, so Passed still reports after disarming.
        ++generation_;
    }
    // Whether the armed request was abandoned at its deadline.
    bool Passed() {
        const std::lock_guard lock(mutex_);
        return passed_;
    }

   private:
    void Watch(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            // Copies: the wait reads them while the lock is let go; a new
            // arming changes the generation and ends the wait.
            const uint64_t generation = generation_;
            const auto deadline = deadline_;
            const auto changed = [this, generation] { return generation_ != generation; };
            if (armed_ == nullptr) {
                wake_.wait(lock, stop, changed);
            } else if (!wake_.wait_until(lock, stop, deadline, changed) && !stop.stop_requested()) {
                passed_ = true;
                AbandonFetch(*armed_);
                armed_ = nullptr;
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    FetchAbandon* armed_ = nullptr;
    std::chrono::steady_clock::time_point deadline_{};
    bool passed_ = false;
    uint64_t generation_ = 0;
    std::jthread watch_;  // last: stopped and joined first
};

// This thread's watch, armed while it lives.
class Deadline {
   public:
    // Holds a reference to the calling thread's watch, so it must be destroyed on the thread that
    // made it.
    Deadline(FetchAbandon& abandon, std::chrono::seconds limit) : watch_(ThisThreadsWatch()) {
        watch_.Arm(abandon, limit);
    }
    ~Deadline() { watch_.Disarm(); }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    bool Passed() const { return watch_.Passed(); }

   private:
    static DeadlineWatch& ThisThreadsWatch() {
        // The first use on a thread builds the watch and starts its watcher; it lives until that
        // thread ends.
        thread_local DeadlineWatch watch;
        return watch;
    }
    DeadlineWatch& watch_;
};

// The body whole, or why not.
std::string ReadPageBody(const WebResponse& response, const Deadline& deadline, std::chrono::seconds limit,
                         std::string& body) {
    const std::optional<std::string_view> lengthText = HeaderText(response.head, "content-length");
    const std::optional<int64_t> length = HeaderNumber(response.head, "content-length");
    // A Content-Length that is present but not a number fails before any read. A missing one only
    // skips the length check at the end.
    if (lengthText && !length)
        return Say(QT_TRANSLATE_NOOP("varnoke", "the server's answer is malformed: %1"),
                   "Content-Length: " + std::string(*lengthText));
    for (;;) {
        const size_t had = body.size();
        // Grows the string by up to 64 KiB and reads straight into it, then shrinks it to the
        // bytes actually read.
        body.resize(had + kReadPiece);
        uint32_t count = 0;
        const bool read = ReadBody(response, body.data() + had, kReadPiece, count);
        body.resize(had + count);
        // The deadline is checked after each read, even a successful one, because an abandoned
        // read may return partly filled. The time-out message takes priority over the broken-off
        // one.
        if (!read || deadline.Passed()) {
            if (deadline.Passed())
                return Say(QT_TRANSLATE_NOOP("varnoke", "the page did not arrive whole within %1 s"),
                           std::to_string(limit.count()));
            return FailureMessage(
                Say(QT_TRANSLATE_NOOP("varnoke", "the page broke off (connection lost or time-out)")));
        }
        // The cap is checked before the end test, so a body that grows past 64 MiB fails on the
        // read that crosses the limit.
        if (body.size() > kMaxPageBytes)
            return Say(QT_TRANSLATE_NOOP("varnoke", "the page is larger than %1 MiB"),
                       std::to_string(kMaxPageBytes >> 20));
        // A read that succeeds with zero bytes marks the end of the body.
        if (count == 0) break;
    }
    // With Content-Length 1000 and 600 bytes read, this gives "the page ended after 600 of 1000
    // bytes"; a body longer than announced fails here too.
    if (length && int64_t(body.size()) != *length)
        return Say(QT_TRANSLATE_NOOP("varnoke", "the page ended after %1 of %2 bytes"), std::to_string(body.size()),
                   std::to_string(*length));
    return {};
}

}  // namespace

PageOutcome ReadSoundPage(const std::string& address, std::chrono::seconds timeout) {
    FetchAbandon abandon;
    // Armed before SendGet, so the limit covers connecting and the head as well as the body; it is
    // disarmed when this function returns.
    const Deadline deadline(abandon, timeout);
    // The request the window makes for a page.
    const WebResponse response =
        SendGet(address, {.agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)",
                          .headerLines = {"Accept: */*", "Referer: " + address, "Accept-Language: zh-cn"},
                          .abandon = &abandon});
    if (response.status == 0) {
        // Status 0 means no response at all; Passed tells a time-out apart from other failures.
        if (deadline.Passed())
            return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "the page did not arrive whole within %1 s"),
                                 std::to_string(timeout.count()))};
        return {.error = FailureMessage(NoResponseMessage())};
    }
    // Any status from 300 up fails, 3xx included, since a redirect that reaches here was not
    // followed.
    if (response.status >= 300) return {.error = StatusMessage(response.head)};
    std::string body;
    if (std::string error = ReadPageBody(response, deadline, timeout, body); !error.empty()) return {.error = error};
    // A zero byte is a byte like any other: the substitute character keeps
    // the fields around it where a text would end there.
    std::replace(body.begin(), body.end(), '\0', '\x1a');
    PageSound sound = SoundOfPage(Text(body));
    // A page with no link fails even if it has a name, cover or duration.
    if (sound.link.empty()) return {.error = Say(QT_TRANSLATE_NOOP("varnoke", "no sound link on the page"))};
    return {.sound = std::move(sound)};
}

std::string SoundBlock(const PageSound& sound) {
    // Every value passes through ForTerminal before it goes into the block.
    const SoundValues values{.link = Text(ForTerminal(sound.link)),
                             .duration = Text(ForTerminal(sound.duration)),
                             .cover = Text(ForTerminal(sound.cover)),
                             .name = Text(ForTerminal(sound.name))};
    return std::string(InfoBlockText(values, "\n").View());
}

std::string SoundJson(std::string_view address, const PageSound& sound, std::initializer_list<JsonMember> more) {
    std::vector<JsonMember> members = {{"address", address},
                                       {"name", sound.name},
                                       {"duration", sound.duration},
                                       {"cover", sound.cover},
                                       {"link", sound.link}};
    // The `more` members follow the five fixed ones, in the order given.
    members.insert(members.end(), more);
    return JsonObject(members);
}
