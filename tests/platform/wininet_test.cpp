// The HTTP layer's own contracts, driven through its seven operations
// against servers on 127.0.0.1.
#include "platform/wininet.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/tls_peer.h"

namespace {

// unique_ptr never hands a null pointer to its deleter, so a refused open never reaches
// InternetCloseHandle; the close result is ignored here, so a close the layer refuses does not
// fail the test.
struct Closer {
    void operator()(void* handle) const { InternetCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, Closer>;

// Every request made through these helpers uses these flags unless a test passes its own. The
// cookie test passes 0 so that its requests take part in the process's cookies.
constexpr uint32_t kPlainFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE | INTERNET_FLAG_NO_COOKIES;

// The agent "Layer/1" given here is the value the header checks below expect in User-Agent.
Handle OpenDirect() { return Handle(InternetOpenA("Layer/1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0)); }

// The connection handle is a local Handle, so it is closed when this returns, and the caller holds
// only the request.
Handle Request(void* root, int port, const char* path, uint32_t flags = kPlainFlags) {
    Handle connection(InternetConnectA(root, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // The request outlives its connection handle: it keeps what it needs.
    return Handle(HttpOpenRequestA(connection.get(), "GET", path, "HTTP/1.1", nullptr, nullptr, flags, 0));
}

// Reads at most 1024 bytes at a time until a read fails or reports 0 bytes. A failed read simply
// ends the body, so callers see a short or empty string rather than an error.
std::string ReadAll(void* request) {
    std::string body;
    char buffer[1024];
    uint32_t count = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0) body.append(buffer, count);
    return body;
}

// The send result is not checked. A send that fails, such as a refused redirect, shows up as
// whatever ReadAll then gathers, which the redirect test expects to be "".
std::string Get(void* root, int port, const char* path, uint32_t flags = kPlainFlags) {
    Handle request = Request(root, port, path, flags);
    if (request == nullptr) return "no request";
    HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
    return ReadAll(request.get());
}

TEST(HttpLayer, RefusesHandlesItDidNotGiveOutOrHasClosed) {
    int notAHandle = 0;
    // count starts at 7 so the check below shows that a refused read still sets it to 0.
    uint32_t count = 7, length = 10;
    char buffer[10];
    EXPECT_EQ(InternetConnectA(&notAHandle, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
    EXPECT_EQ(InternetReadFile(&notAHandle, buffer, sizeof buffer, &count), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(HttpQueryInfoA(nullptr, HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr), 0);
    EXPECT_EQ(InternetCloseHandle(nullptr), 0);

    void* root = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(InternetCloseHandle(root), 1);
    // A second close of the same root is refused because the first close already ended it.
    EXPECT_EQ(InternetCloseHandle(root), 0);
    EXPECT_EQ(InternetConnectA(root, "127.0.0.1", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);

    // A handle of the wrong kind is refused too.
    Handle direct = OpenDirect();
    // A root handle is passed where a connection handle belongs.
    EXPECT_EQ(HttpOpenRequestA(direct.get(), "GET", "/", "HTTP/1.1", nullptr, nullptr, 0, 0), nullptr);
    // A proxy access type with an empty proxy list is refused, and so is access type 0 on the next
    // line.
    EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "", nullptr, 0), nullptr);
    EXPECT_EQ(InternetOpenA("a", 0, nullptr, nullptr, 0), nullptr);
}

TEST(HttpLayer, AFailedSendOrReadSaysWhyOnItsThread) {
    // Fills a room-byte buffer with 'x', asks for the thread's last failure, and keeps at most
    // room-1 characters, leaving space for the NUL. For example, why(5) can yield only 4
    // characters; a room of 0 keeps none.
    const auto why = [](uint32_t room = 256) {
        uint32_t error = 0, length = room;
        std::string description(room, 'x');
        EXPECT_EQ(InternetGetLastResponseInfoA(&error, description.data(), &length), 1);
        return std::pair{error, description.substr(0, std::min(length, room ? room - 1 : 0))};
    };
    Handle root = OpenDirect();
    // A negative Content-Length makes the response malformed, so the send itself fails.
    const LoopbackServer malformed(
        LoopbackServer::Replying(std::string("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nbody")));
    Handle request = Request(root.get(), malformed.Port(), "/");
    EXPECT_EQ(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0), 0);
    const auto [error, description] = why();
    EXPECT_EQ(error, ERROR_HTTP_INVALID_SERVER_RESPONSE);
    EXPECT_FALSE(description.empty());
    // A short buffer takes what fits, ended by NUL.
    EXPECT_EQ(why(5).second.size(), 4u);

    // Another thread's failure is its own.
    std::thread([] {
        // error starts at 1 and the buffer is null with length 0. A fresh thread has recorded no
        // failure, so the layer must report 0.
        uint32_t error = 1, length = 0;
        InternetGetLastResponseInfoA(&error, nullptr, &length);
        EXPECT_EQ(error, 0u);
    }).join();

    // The send to this port fails to connect, and the failure recorded on this thread is replaced
    // by the new one.
    Handle refused = Request(root.get(), ClosedLoopbackPort(), "/");
    EXPECT_EQ(HttpSendRequestA(refused.get(), nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(why().first, ERROR_INTERNET_CANNOT_CONNECT);
}

TEST(HttpLayer, ClosingTheParentsFirstLeavesTheRequestWorking) {
    LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", "", "still here")));
    Handle root = OpenDirect();
    Handle request = Request(root.get(), server.Port(), "/p");
    // The root is closed before anything is sent, and the connection was already closed inside
    // Request.
    root.reset();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(HttpSendRequestA(request.get(), "X-A: 1", 6, nullptr, 0), 1);
    EXPECT_EQ(ReadAll(request.get()), "still here");
    // Reading past the end keeps giving 0 bytes.
    char buffer[8];
    // count starts at 5 to show that a read past the end succeeds and sets it to 0.
    uint32_t count = 5;
    EXPECT_EQ(InternetReadFile(request.get(), buffer, sizeof buffer, &count), 1);
    EXPECT_EQ(count, 0u);
}

TEST(HttpLayer, RawHeadersFailWithoutTouchingABufferTheyDoNotFit) {
    // The X-A line ends with a bare LF, but the expected block on the next line ends every line
    // with CRLF and leaves out the empty line that closes the head.
    LoopbackServer server(LoopbackServer::Replying("HTTP/1.1 200 OK\r\nX-A: 1\nContent-Length: 0\r\n\r\n"));
    const std::string expected = "HTTP/1.1 200 OK\r\nX-A: 1\r\nContent-Length: 0\r\n";
    Handle root = OpenDirect();
    Handle request = Request(root.get(), server.Port(), "/h");
    char buffer[100];
    uint32_t length = sizeof buffer;
    // Before the request is sent there are none.
    EXPECT_EQ(HttpQueryInfoA(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr), 0);
    HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
    ReadAll(request.get());

    std::memset(buffer, '#', sizeof buffer);
    // The block is 17 + 8 + 19 = 44 characters. A length of 44 leaves no room for the NUL, so the
    // query fails, reports 45, and leaves every '#' in place.
    length = uint32_t(expected.size());
    EXPECT_EQ(HttpQueryInfoA(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr), 0);
    EXPECT_EQ(length, expected.size() + 1);
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, '#'));

    // length still holds the 45 reported above, so this call fits. It returns 44, not counting the
    // NUL, which goes at buffer[44]; buffer[45] keeps its '#'.
    EXPECT_EQ(HttpQueryInfoA(request.get(), HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr), 1);
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_EQ(buffer[expected.size() + 1], '#');
    // Only the raw header block is offered.
    length = sizeof buffer;
    // Any query level other than the raw block, here 21, fails.
    EXPECT_EQ(HttpQueryInfoA(request.get(), 21, buffer, &length, nullptr), 0);
}

TEST(HttpLayer, TheBodyArrivesAsItIsRead) {
    // The server holds back the second half until the client has read the
    // first: a layer that gathered the body before handing it out would
    // never see the second half.
    std::mutex mutex;
    std::condition_variable changed;
    // This flag is guarded by mutex and is the only signal from the test thread to the server
    // handler.
    bool firstHalfRead = false;
    const std::string half(50000, 'x');
    LoopbackServer server([&](LoopbackConnection& connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + half);
        std::unique_lock lock(mutex);
        // The 10 s bound lets the handler return even if the flag is never set, so a failing run
        // does not hang the server.
        if (changed.wait_for(lock, std::chrono::seconds(10), [&] { return firstHalfRead; }))
            connection.Send(std::string(50000, 'y'));
    });
    Handle root = OpenDirect();
    Handle request = Request(root.get(), server.Port(), "/stream");
    HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0);
    std::string body;
    char buffer[1024];
    uint32_t count = 0;
    // The loop stops once 50000 bytes are in hand. The server has sent nothing more, so a further
    // read would wait for bytes it holds back until the flag is set below.
    while (body.size() < half.size() && InternetReadFile(request.get(), buffer, sizeof buffer, &count) && count > 0)
        body.append(buffer, count);
    EXPECT_EQ(body, half);
    {
        std::lock_guard lock(mutex);
        // The flag is set under the lock so that the handler's wait predicate cannot miss it
        // between its check and its wait.
        firstHalfRead = true;
    }
    changed.notify_all();
    // The second read gathers the 50000 'y' bytes the server sends only after being signalled.
    EXPECT_EQ(body + ReadAll(request.get()), half + std::string(50000, 'y'));
}

TEST(HttpLayer, ProxyListNotation) {
    LoopbackServer proxy(LoopbackServer::Replying(HttpResponse("200 OK", "", "proxy")));
    LoopbackServer origin(LoopbackServer::Replying(HttpResponse("200 OK", "", "origin")));
    // Each case points a proxy list at this address. The body shows which server answered, because
    // every request is addressed to the origin's port.
    const std::string at = "127.0.0.1:" + std::to_string(proxy.Port());
    struct Case {
        std::string list;
        std::string answeredBy;
    };
    const Case cases[] = {
        {at, "proxy"},
        {"http=" + at, "proxy"},
        {"https=127.0.0.1:1 http=" + at, "proxy"},
        {"ftp=127.0.0.1:1;" + at, "proxy"},
        // An entry for http wins over one for every scheme.
        {"127.0.0.1:1; http=" + at, "proxy"},
        // A list without an entry for http leaves http requests direct.
        {"https=" + at, "origin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The bypass list is empty here, so only the proxy list decides the route.
        Handle root(InternetOpenA("Layer/1", INTERNET_OPEN_TYPE_PROXY, c.list.c_str(), "", 0));
        EXPECT_EQ(Get(root.get(), origin.Port(), "/p"), c.answeredBy);
    }
    // The bypass list names hosts that do not use the proxy.
    Handle bypassing(InternetOpenA("Layer/1", INTERNET_OPEN_TYPE_PROXY, at.c_str(), "localhost;127.0.0.1", 0));
    EXPECT_EQ(Get(bypassing.get(), origin.Port(), "/p"), "origin");
}

TEST(HttpLayer, RedirectToHttpsOnlyWhenAllowed) {
    const SelfSignedCertificate certificate;
    std::promise<std::string> outcome;
    // The TLS server records how its handshake ended, which lets the test tell whether a redirect
    // ever reached it.
    LoopbackServer secure(TlsHandshake(certificate, [&](const std::string& how) { outcome.set_value(how); }));
    const std::string target = "https://127.0.0.1:" + std::to_string(secure.Port()) + "/s";
    LoopbackServer plain(LoopbackServer::Replying(HttpResponse("302 Found", "Location: " + target + "\r\n", "moved")));
    Handle root = OpenDirect();
    // With the plain flags the redirect to https gives no body, and the TLS server is not
    // contacted.
    EXPECT_EQ(Get(root.get(), plain.Port(), "/r"), "");
    // With INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS the redirect is followed. The TLS server refuses
    // the handshake because of its self-signed certificate, and the client gets no body.
    EXPECT_EQ(Get(root.get(), plain.Port(), "/r", kPlainFlags | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS), "");
    // Only the allowed redirect reached the TLS server, which the client then
    // refused for its certificate.
    auto how = outcome.get_future();
    ASSERT_EQ(how.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(how.get(), "tlsv1 alert unknown ca");
    // Two requests reach the plain server, one for each Get.
    EXPECT_EQ(plain.Requests().size(), 2u);
}

TEST(HttpLayer, NoContentCodingIsAskedForOrUndone) {
    // The body carries a gzip Content-Encoding but does not decode as gzip. A layer that undid the
    // coding would fail or change the bytes; returning them unchanged passes.
    static constexpr char kCoded[] = "\x1f\x8b\x08\x00 not really gzip";
    const std::string coded(kCoded, sizeof kCoded - 1);
    LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", "Content-Encoding: gzip\r\n", coded)));
    Handle root = OpenDirect();
    EXPECT_EQ(Get(root.get(), server.Port(), "/z"), coded);
    const auto lines = server.Requests().at(0).HeaderLines();
    // The expected headers list no Accept-Encoding line, so the request asks for no coding.
    EXPECT_EQ(lines, (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.Port()),
                                               "User-Agent: Layer/1", "Accept: */*"}));
}

TEST(HttpLayer, VerbReferrerAndAcceptTypes) {
    LoopbackServer server(LoopbackServer::Replying("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"));
    Handle root = OpenDirect();
    Handle connection(
        InternetConnectA(root.get(), "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    // The accept-type list ends with nullptr. The layer joins its entries with ", " into a single
    // Accept line, as checked below.
    const char* const types[] = {"text/html", "image/png", nullptr};
    Handle request(
        HttpOpenRequestA(connection.get(), "HEAD", "/v", "HTTP/1.1", "http://from.example/", types, kPlainFlags, 0));
    EXPECT_EQ(HttpSendRequestA(request.get(), nullptr, 0, nullptr, 0), 1);
    // A HEAD response announces a body it does not carry: the read ends at once, and well.
    char buffer[16];
    // count starts at 9 so the check shows the read sets it to 0.
    uint32_t count = 9;
    EXPECT_EQ(InternetReadFile(request.get(), buffer, sizeof buffer, &count), 1);
    EXPECT_EQ(count, 0u);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine(), "HEAD /v HTTP/1.1");
    EXPECT_EQ(requests[0].HeaderLines(),
              (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.Port()), "User-Agent: Layer/1",
                                        "Referer: http://from.example/", "Accept: text/html, image/png"}));
}

TEST(HttpLayer, CookiesKeepTheirAttributesFromOneRequestToTheNext) {
    // Each request is handed the process's cookies and gives back what its
    // response changed: attributes, expiry and deletions survive the trip.
    // The store lives as long as the process: this run's cookies carry a
    // name prefix of their own, and only they are read.
    static int runs = 0;
    // The prefix is "run1_" on the first run of this test in a process. A repeated run gets
    // "run2_", so cookies left in the shared store by earlier runs are never counted.
    const std::string prefix = "run" + std::to_string(++runs) + "_";
    LoopbackServer server(LoopbackServer::Replying([&prefix](const ReceivedRequest& request) {
        const std::string line = request.RequestLine();
        const auto set = [&](const std::string& cookie) { return "Set-Cookie: " + prefix + cookie + "\r\n"; };
        // On /set the server sends four cookies: a is HttpOnly, b lasts an hour, c applies only
        // under /deep, and d has Max-Age=0, so it is deleted at once and never sent.
        if (line.starts_with("GET /set "))
            return HttpResponse(
                "200 OK",
                set("a=1; HttpOnly") + set("b=2; Max-Age=3600") + set("c=3; Path=/deep") + set("d=4; Max-Age=0"), "");
        // On /drop the server deletes a and gives b a new value.
        if (line.starts_with("GET /drop "))
            return HttpResponse("200 OK", set("a=gone; Max-Age=0") + set("b=5; Max-Age=60"), "");
        return HttpResponse("200 OK", "", "");
    }));
    Handle root = OpenDirect();
    // Flags 0 make these requests use the store. The second /x sends b=5 alone, and the second
    // /deep/x sends b=5 c=3.
    for (const char* path : {"/set", "/x", "/deep/x", "/drop", "/x", "/deep/x"})
        Get(root.get(), server.Port(), path, 0);
    // The plain flags include INTERNET_FLAG_NO_COOKIES, so this request sends none, giving the
    // final "".
    Get(root.get(), server.Port(), "/x");  // without cookies
    // The cookies each request sent, in name order (libcurl's own order
    // differs between its releases), without the prefix.
    std::vector<std::string> sent;
    // Only cookies carrying this run's prefix are kept, in the name order CookiesByName gives,
    // with the prefix stripped.
    for (const ReceivedRequest& request : server.Requests()) {
        std::string cookies;
        for (const std::string& header : request.HeaderLines())
            if (header.starts_with("Cookie: "))
                for (const auto& [name, value] : CookiesByName(std::string_view(header).substr(8)))
                    if (name.starts_with(prefix))
                        cookies += (cookies.empty() ? "" : " ") + name.substr(prefix.size()) + "=" + value;
        sent.push_back(cookies);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"", "a=1 b=2", "a=1 b=2 c=3", "a=1 b=2", "b=5", "b=5 c=3", ""}));
}

TEST(HttpLayer, LineBreaksOfAnyKindEndHeaderLines) {
    LoopbackServer server(LoopbackServer::Replying(HttpResponse("200 OK", "", "")));
    // The CR and LF in the agent are removed rather than ending the line, so the text stays inside
    // the User-Agent value.
    Handle root(InternetOpenA("Agent\r\nX-Agent: injected", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    Handle request = Request(root.get(), server.Port(), "/h");
    const std::string block = "X-A: 1\nX-B: 2\rX-Empty:\r\n\r\nAccept: text/plain";
    HttpSendRequestA(request.get(), block.c_str(), uint32_t(block.size()), nullptr, 0);
    ReadAll(request.get());
    EXPECT_EQ(server.Requests().at(0).HeaderLines(),
              (std::vector<std::string>{"Host: 127.0.0.1:" + std::to_string(server.Port()),
                                        "User-Agent: AgentX-Agent: injected", "X-A: 1", "X-B: 2",
                                        "X-Empty:", "Accept: text/plain"}));
}

}  // namespace
