// Requests on several threads: a blocked request abandoned from another
// thread, the page fetch's abandon, and many requests at once sharing the
// layer's handle set and cookie store. The stall limit stays at its 30 s, so
// only the abandon can end a blocked call early.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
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

TEST(HttpLayer, RequestsOnManyThreadsShareHandlesAndCookiesSafely) {
    // Every response sets a cookie, so each thread writes the shared store.
    LoopbackServer server(LoopbackServer::Replying([](const ReceivedRequest& request) {
        const std::string line = request.RequestLine();
        return HttpResponse("200 OK", "Set-Cookie: last=" + line.substr(5, line.find(' ', 5) - 5) + "\r\n",
                            line.substr(4, line.find(' ', 4) - 4));
    }));
    constexpr int kThreads = 6, kEach = 15;
    std::vector<std::future<int>> workers;
    for (int thread = 0; thread < kThreads; ++thread)
        workers.push_back(std::async(std::launch::async, [&server, thread] {
            int right = 0;
            for (int i = 0; i < kEach; ++i) {
                const std::string path = "/t" + std::to_string(thread) + "-" + std::to_string(i);
                right += std::string(FetchPageText(server.Address(path)).View()) == path;
            }
            return right;
        }));
    for (std::future<int>& worker : workers) EXPECT_EQ(worker.get(), kEach);
    EXPECT_EQ(server.Requests().size(), size_t(kThreads * kEach));
}

}  // namespace
