// A request blocked in the layer, abandoned from another thread. The stall
// limit stays at its 30 s, so only the abandon can end a blocked call early.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/wininet.h"
#include "tests/support/loopback_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct Closer {
    void operator()(void* handle) const { EXPECT_EQ(InternetCloseHandle(handle), 1); }
};
using Handle = std::unique_ptr<void, Closer>;

// Abandons `request` from another thread once the server has the request
// and the caller has had time to block; the time the abandon was made.
std::future<Clock::time_point> AbandonSoon(const LoopbackServer& server, void* request) {
    return std::async(std::launch::async, [&server, request] {
        EXPECT_TRUE(server.WaitForRequests(1));
        std::this_thread::sleep_for(milliseconds(200));
        const Clock::time_point at = Clock::now();
        EXPECT_EQ(InternetAbandonRequest(request), 1);
        return at;
    });
}

Handle OpenRequest(void* root, const LoopbackServer& server) {
    Handle connection(
        InternetConnectA(root, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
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

}  // namespace
