// Fetches on several threads: the page fetch's abandon, and many fetches at
// once sharing the HTTP layer's handle set and cookie store.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_server.h"
#include "web/fetch.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(FetchAbandon, EndsAFetchInFlightAndKeepsLaterOnesFromStarting) {
    LoopbackServer server([](LoopbackConnection& connection) {
        connection.ReadRequest();
        connection.WaitForHangUp();
    });
    FetchAbandon abandon;
    std::future<Clock::time_point> abandoned = std::async(std::launch::async, [&] {
        EXPECT_TRUE(server.WaitForRequests(1));
        std::this_thread::sleep_for(milliseconds(200));
        const Clock::time_point at = Clock::now();
        AbandonFetch(abandon);
        return at;
    });
    EXPECT_EQ(std::string(FetchPageText(server.Address("/stalled"), &abandon).View()), "");
    EXPECT_LT(Clock::now() - abandoned.get(), milliseconds(100));

    // Once abandoned, a fetch returns at once without asking the server.
    EXPECT_EQ(std::string(FetchPageText(server.Address("/later"), &abandon).View()), "");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// What is wrong with the cookies that thread k sent after its response
// number `last` set its own; empty when nothing is.
std::string OwnCookiesWrong(const std::map<std::string, std::string>& sent, int k, int last, int fillers) {
    const auto value = [&](const std::string& name) {
        const auto found = sent.find(name);
        return found == sent.end() ? std::string("none") : found->second;
    };
    const std::string id = std::to_string(k), expected = std::to_string(last);
    std::string wrong;
    if (value("own" + id) != expected) wrong += " own" + id + "=" + value("own" + id);
    // Even responses set gone<k>, odd ones delete it.
    if (value("gone" + id) != (last % 2 == 0 ? "1" : "none")) wrong += " gone" + id + "=" + value("gone" + id);
    for (int j = 0; j < fillers; ++j) {
        const std::string name = "f" + id + "x" + std::to_string(j);
        if (value(name) != expected) wrong += " " + name + "=" + value(name);
    }
    if (value("shared") == "twice") wrong += " shared twice";
    return wrong;
}

TEST(HttpLayer, RequestsOnManyThreadsShareHandlesAndCookiesSafely) {
    // Many threads at once, every response setting, replacing and deleting
    // cookies while the other threads' requests read and write the store.
    // Each thread must send what its own previous response set, and in the
    // end the store holds every thread's last word.
    // 8 threads leave 41 cookies: libcurl takes at most 50 from one
    // response, and the last one deletes them all.
    constexpr int kThreads = 8, kEach = 40, kFillers = 4;
    const auto reply = [](const ReceivedRequest& request) {
        const std::string path = request.Target(), sent = request.HeaderValue("Cookie");
        std::string cookies;
        const auto set = [&cookies](const std::string& cookie) { cookies += "Set-Cookie: " + cookie + "\r\n"; };
        // The last request reads the store, and its response deletes what the
        // test left there: later tests of the process start without them.
        if (path == "/final") {
            for (const auto& [name, value] : CookiesByName(sent)) set(name + "=; Max-Age=0");
            return HttpResponse("200 OK", cookies, sent);
        }
        // "/t<k>-<i>": request i of thread k.
        const size_t dash = path.find('-');
        const std::string k = path.substr(2, dash - 2), i = path.substr(dash + 1);
        set("own" + k + "=" + i);
        set("shared=" + k + "-" + i);
        set(std::stoi(i) % 2 == 0 ? "gone" + k + "=1" : "gone" + k + "=; Max-Age=0");
        for (int j = 0; j < kFillers; ++j) set("f" + k + "x" + std::to_string(j) + "=" + i + "; Path=/");
        return HttpResponse("200 OK", cookies, path + "\n" + sent);
    };
    const LoopbackServer server(LoopbackServer::Replying(reply), kThreads);
    const std::string site = server.Address("");

    std::vector<std::future<std::string>> workers;
    for (int k = 0; k < kThreads; ++k)
        workers.push_back(std::async(std::launch::async, [&site, k] {
            std::string wrong;
            for (int i = 0; i < kEach && wrong.empty(); ++i) {
                const std::string path = "/t" + std::to_string(k) + "-" + std::to_string(i);
                const std::string body(FetchPageText(Text((site + path).c_str())).View());
                if (!body.starts_with(path + "\n")) return path + " answered " + body;
                if (i > 0) wrong = OwnCookiesWrong(CookiesByName(body.substr(path.size() + 1)), k, i - 1, kFillers);
                if (!wrong.empty()) wrong = path + " sent" + wrong;
            }
            return wrong;
        }));
    for (std::future<std::string>& worker : workers) EXPECT_EQ(worker.get(), "");

    const auto sent = CookiesByName(std::string(FetchPageText(Text((site + "/final").c_str())).View()));
    for (int k = 0; k < kThreads; ++k) EXPECT_EQ(OwnCookiesWrong(sent, k, kEach - 1, kFillers), "") << k;
    EXPECT_EQ(sent.size(), size_t(kThreads * (1 + kFillers) + 1 + ((kEach - 1) % 2 == 0 ? kThreads : 0)));
}

}  // namespace
