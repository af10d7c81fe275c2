// The page fetch against servers that misbehave, and addresses a user may
// mistype: the fetch ends, returns what body it read and fills the
// out-parameters as always. The stall limit is shortened to one second.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_server.h"
#include "web/fetch.h"

namespace {

// The headers out-parameter holds this when no response head was kept: 5000 spaces, one byte past
// the longest head that fits, as the 4999-byte case in fetch_test shows.
const std::string kNoHeaders(5000, ' ');

// Copies of the three texts FetchPage fills, so each test compares plain std::string values and a
// failure prints them readably.
struct Outcome {
    std::string body;
    std::string headers;
    std::string cookies;
};

// Always asks for the returned headers and cookies; the caller's cookie text is passed only when
// given, otherwise the cookies field stays null.
Outcome Fetch(const std::string& address, Text* suppliedCookies = nullptr) {
    Text headers, cookies;
    const Bytes body =
        FetchPage(address, {.cookies = suppliedCookies, .returnedCookies = &cookies, .returnedHeaders = &headers});
    return {std::string(body.View()), std::string(headers.View()), std::string(cookies.View())};
}

// The fixed seed 7 yields the same bytes on every call and every run, so two calls with one count
// match and expectations built from the bytes, such as the cut at the first zero byte, repeat
// exactly; each char keeps the low eight bits of a 32-bit draw.
std::string PseudoRandomBytes(size_t count) {
    std::mt19937 generator(7);
    std::string bytes(count, '\0');
    for (char& byte : bytes) byte = char(generator());
    return bytes;
}

// The stall setting is made in SetUp and removed in TearDown, so it does not outlive any test of
// this fixture.
class BadInput : public ::testing::Test {
   protected:
    // The final 1 overwrites a value already set in the environment.
    void SetUp() override { setenv("VARNOKE_HTTP_STALL_SECONDS", "1", 1); }
    void TearDown() override { unsetenv("VARNOKE_HTTP_STALL_SECONDS"); }
};

// The head promises 10000 body bytes while kFirstPart holds 4000, so a server sending both leaves
// the body 6000 bytes short.
const std::string kHead10000 = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n\r\n";
const std::string kFirstPart(4000, 'b');

// The server reads the request, then keeps the connection open without a byte of answer until the
// client hangs up, so only the stall limit can end the fetch.
TEST_F(BadInput, ServerThatNeverAnswers) {
    LoopbackServer server([](LoopbackConnection& connection) {
        connection.ReadRequest();
        connection.WaitForHangUp();
    });
    const Outcome outcome = Fetch(server.Address("/silent"));
    EXPECT_EQ(outcome.body, "");
    EXPECT_EQ(outcome.headers, kNoHeaders);
    EXPECT_EQ(outcome.cookies, "");
}

TEST_F(BadInput, ServerThatStallsOrResetsMidBody) {
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "stall");
        LoopbackServer server([reset](LoopbackConnection& connection) {
            connection.ReadRequest();
            connection.Send(kHead10000 + kFirstPart);
            // In the stall case the handler ends here, leaving the connection open and silent;
            // otherwise it goes on to tear the connection down.
            if (!reset) return connection.WaitForHangUp();
            // Give the client time to take the bytes in before the reset discards them.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            connection.Reset();
        });
        const Outcome outcome = Fetch(server.Address("/partial"));
        // Either way the 4000 bytes already read come back, and the head is kept without the blank
        // line that ended it.
        EXPECT_EQ(outcome.body, kFirstPart);
        EXPECT_EQ(outcome.headers, "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\n");
    }
}

TEST_F(BadInput, ResponsesThatBreakTheProtocol) {
    struct Case {
        const char* name;
        std::string response;
        std::string body;
        // Whether a complete head arrived before the failure; when false the headers must equal
        // the nothing-kept value.
        bool headersKept;
    };
    // "ZZ" is no hex chunk size, so decoding stops after the first chunk: only "hello" comes back,
    // and the head already read is kept.
    const Case cases[] = {
        {"invalid chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\nZZ\r\nworld\r\n",
         "hello", true},
        {"garbage instead of a response", PseudoRandomBytes(3000), "", false},
        {"a status line and then garbage", "HTTP/1.1 200 OK\r\n" + PseudoRandomBytes(3000), "", false},
        {"closed before answering", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replying answers each request with the case's bytes as given, so each broken response
        // reaches the client unchanged.
        LoopbackServer server(LoopbackServer::Replying(c.response));
        const Outcome outcome = Fetch(server.Address("/broken"));
        EXPECT_EQ(outcome.body, c.body);
        if (c.headersKept)
            EXPECT_TRUE(outcome.headers.starts_with("HTTP/1.1 200 OK\r\n")) << outcome.headers;
        else
            EXPECT_EQ(outcome.headers, kNoHeaders);
        // No cookie is reported in any case, even when the head was kept.
        EXPECT_EQ(outcome.cookies, "");
    }
}

TEST_F(BadInput, BinaryGarbageBodyComesBackByteForByte) {
    const std::string garbage = PseudoRandomBytes(70000);
    // The garbage travels as the body of a well-formed response, so only its bytes are odd.
    LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", "", garbage)));
    // FetchPage returns every byte, zero bytes included.
    EXPECT_EQ(Fetch(server.Address("/noise")).body, garbage);
    // FetchPageText stops at the first zero byte; if the bytes held none, find would give npos and
    // substr the whole string.
    EXPECT_EQ(std::string(FetchPageText(server.Address("/noise")).View()), garbage.substr(0, garbage.find('\0')));
}

TEST_F(BadInput, RedirectLoopEndsAfterTwentyRedirects) {
    // Every reply redirects back to the very path it answered.
    LoopbackServer server(LoopbackServer::Replying(HttpResponse("302 Found", "Location: /loop\r\n", "again")));
    const Outcome outcome = Fetch(server.Address("/loop"));
    // At the limit the body is empty, not the "again" the last reply carried.
    EXPECT_EQ(outcome.body, "");
    // The headers are those of the last response received.
    EXPECT_TRUE(outcome.headers.starts_with("HTTP/1.1 302 Found\r\nLocation: /loop\r\n")) << outcome.headers;
    // 21 requests: the first one plus twenty redirects followed, after which the last 302 is
    // returned.
    EXPECT_EQ(server.Requests().size(), 21u);
}

TEST_F(BadInput, OversizedHeaders) {
    // One header line of 100 KB, and a Set-Cookie header of 20 MB: the HTTP
    // layer refuses a response whose header lines outgrow its limits.
    for (const std::string& line :
         {"X-Long: " + std::string(100 * 1024, 'h'), "Set-Cookie: big=" + std::string(20 * 1024 * 1024, 'c')}) {
        // Only the start of the header goes into the trace, not the megabytes after it.
        SCOPED_TRACE(line.substr(0, 12));
        LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", line + "\r\n", "body")));
        Text supplied = "a = 1";
        const Outcome outcome = Fetch(server.Address("/huge"), &supplied);
        EXPECT_EQ(outcome.body, "");
        EXPECT_EQ(outcome.headers, kNoHeaders);
        EXPECT_EQ(outcome.cookies, "");
        // Although the response was refused, the supplied text still loses its spaces, as the
        // cookie merge does, ending as "a=1".
        EXPECT_EQ(std::string(supplied.View()), "a=1");
    }
}

TEST_F(BadInput, OddAddressesArePassedOnSafely) {
    struct Case {
        std::string path;
        std::string requestLine;  // empty: nothing reaches the server
    };
    // Spaces, control bytes and non-ASCII bytes become lower-case %XX; everything from '#' on is
    // dropped, the '?' after it too; '@' and dot segments pass as written; an embedded CR LF is
    // encoded, so no extra header line reaches the server.
    const Case cases[] = {
        {"/a b", "GET /a%20b HTTP/1.1"},
        {"/a\tb\x01\x7F", "GET /a%09b%01%7f HTTP/1.1"},
        {"/page#part?x", "GET /page HTTP/1.1"},
        {"/mail@example/x@y", "GET /mail@example/x@y HTTP/1.1"},
        {"/\xD6\xD0\xCE\xC4?q=\xD6\xD0 x&y=1", "GET /%d6%d0%ce%c4?q=%d6%d0%20x&y=1 HTTP/1.1"},
        {"/a/../b/./c", "GET /a/../b/./c HTTP/1.1"},
        {"/x\r\nX-Injected: 1", "GET /x%0d%0aX-Injected:%201 HTTP/1.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", "", "seen")));
        EXPECT_EQ(std::string(FetchPageText(server.Address(c.path)).View()), "seen");
        const auto requests = server.Requests();
        // Exactly one request reaches the server for each path.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].RequestLine(), c.requestLine);
    }
    // Hosts the layer cannot connect to as written: nothing is sent anywhere.
    LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", "", "seen")));
    // The port goes into host strings the layer cannot use; the server only shows whether any of
    // them reached it.
    const std::string port = std::to_string(server.Port());
    // A space before the colon, a control byte in the host, a user name before '@', a host of
    // non-ASCII bytes, a port above 65535 and a negative port.
    const std::vector<std::string> unusable = {"127.0.0.1 :" + port + "/a",  "127.0.0.1\x01:" + port + "/a",
                                               "x@127.0.0.1:" + port + "/a", std::string("\xD6\xD0\xCE\xC4.example/a"),
                                               "127.0.0.1:99999/a",          "127.0.0.1:-1/a"};
    for (const std::string& address : unusable) {
        SCOPED_TRACE(address);
        EXPECT_EQ(std::string(FetchPageText(address).View()), "");
    }
    // The one server shared by all six addresses received no request.
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
