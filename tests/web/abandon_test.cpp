// Requests on several threads: a blocked request abandoned from another
// thread, the page fetch's abandon, and many requests at once sharing the
// layer's handle set and cookie store. The stall limit stays at its 30 s, so
// only the abandon can end a blocked call early.
#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/wininet.h"
#include "tests/web/loopback_server.h"
#include "web/fetch.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Closer {
    void operator()(void* handle) const { EXPECT_EQ(InternetCloseHandle(handle), 1); }
};
using Handle = std::unique_ptr<void, Closer>;

// Waits until the server has read `count` requests.
void AwaitRequests(const LoopbackServer& server, size_t count) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (server.Requests().size() < count && Clock::now() < deadline) std::this_thread::sleep_for(milliseconds(5));
    ASSERT_EQ(server.Requests().size(), count);
}

// Abandons `request` from another thread once the server has the request
// and the caller has had time to block; the time the abandon was made.
std::future<Clock::time_point> AbandonSoon(const LoopbackServer& server, void* request) {
    return std::async(std::launch::async, [&server, request] {
        AwaitRequests(server, 1);
        std::this_thread::sleep_for(milliseconds(200));
        const Clock::time_point at = Clock::now();
        EXPECT_EQ(InternetAbandonRequest(request), 1);
        return at;
    });
}

Handle OpenRequest(void* root, const LoopbackServer& server) {
    Handle connection(InternetConnectA(root, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    return Handle(HttpOpenRequestA(connection.get(), "GET", "/stalled", "HTTP/1.1", nullptr, nullptr,
                                   INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES, 0));
}

TEST(HttpLayer, ARequestBlockedInSendOrReadIsAbandonedFromAnotherThread) {
    for (const bool blockInRead : {false, true}) {
        SCOPED_TRACE(blockInRead ? "blocked in a read" : "blocked in the send");
        // Answers nothing, or the head and three bytes of a longer body; then waits.
        LoopbackServer server([blockInRead](LoopbackConnection& connection) {
            connection.ReadRequest();
            if (blockInRead) connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
            connection.WaitForHangUp();
        });
        Handle root(InternetOpenA("Layer/1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
        Handle request = OpenRequest(root.get(), server);
        ASSERT_NE(request, nullptr);

        std::future<Clock::time_point> abandoned;
        char buffer[1024];
        uint32_t count = 99;
        int32_t result = 0;
        if (blockInRead) {
            ASSERT_EQ(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0), 1);
            ASSERT_EQ(InternetReadFile(request.get(), buffer, sizeof buffer, &count), 1);
            ASSERT_EQ(std::string(buffer, count), "abc");
            abandoned = AbandonSoon(server, request.get());
            result = InternetReadFile(request.get(), buffer, sizeof buffer, &count);
            EXPECT_EQ(count, 0u);
        } else {
            abandoned = AbandonSoon(server, request.get());
            result = HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
        }
        const Clock::time_point returned = Clock::now();
        EXPECT_EQ(result, 0);
        EXPECT_LT(returned - abandoned.get(), milliseconds(100));
        // Nothing more comes from an abandoned request; it still closes as usual.
        EXPECT_EQ(InternetReadFile(request.get(), buffer, sizeof buffer, &count), 0);
        EXPECT_EQ(count, 0u);
    }
}

TEST(HttpLayer, OnlyLiveRequestsCanBeAbandoned) {
    Handle root(InternetOpenA("Layer/1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    EXPECT_EQ(InternetAbandonRequest(root.get()), 0);
    EXPECT_EQ(InternetAbandonRequest(nullptr), 0);
    int notAHandle = 0;
    EXPECT_EQ(InternetAbandonRequest(&notAHandle), 0);
}

TEST(FetchAbandon, EndsAFetchInFlightAndKeepsLaterOnesFromStarting) {
    LoopbackServer server([](LoopbackConnection& connection) {
        connection.ReadRequest();
        connection.WaitForHangUp();
    });
    FetchAbandon abandon;
    std::future<Clock::time_point> abandoned = std::async(std::launch::async, [&] {
        AwaitRequests(server, 1);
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
    httplib::Server server;
    server.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    server.Get(R"(/t(\d+)-(\d+))", [](const httplib::Request& request, httplib::Response& response) {
        const std::string k = request.matches[1], i = request.matches[2];
        response.set_header("Set-Cookie", "own" + k + "=" + i);
        response.set_header("Set-Cookie", "shared=" + k + "-" + i);
        response.set_header("Set-Cookie", std::stoi(i) % 2 == 0 ? "gone" + k + "=1" : "gone" + k + "=; Max-Age=0");
        for (int j = 0; j < kFillers; ++j)
            response.set_header("Set-Cookie", "f" + k + "x" + std::to_string(j) + "=" + i + "; Path=/");
        response.set_content(request.path + "\n" + request.get_header_value("Cookie"), "text/plain");
    });
    // The last request reads the store, and its response deletes what the
    // test left there: later tests of the process start without them.
    server.Get("/final", [](const httplib::Request& request, httplib::Response& response) {
        const std::string sent = request.get_header_value("Cookie");
        for (const auto& [name, value] : CookiesByName(sent)) response.set_header("Set-Cookie", name + "=; Max-Age=0");
        response.set_content(sent, "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(milliseconds(5));
    const std::string site = "http://127.0.0.1:" + std::to_string(port);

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
    server.stop();
    serving.join();
}

}  // namespace
