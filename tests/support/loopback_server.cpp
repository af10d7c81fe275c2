#include "tests/support/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>

namespace {

constexpr int kPollMilliseconds = 50;

// True when the descriptor became readable within the wait; false on timeout.
bool WaitReadable(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    return poll(&entry, 1, milliseconds) > 0;
}

// As many bytes as Content-Length announces.
size_t BodyLength(const ReceivedRequest& request) {
    const std::string length = request.HeaderValue("Content-Length");
    // No Content-Length header means no body.
    return length.empty() ? 0 : std::stoul(length);
}

}  // namespace

std::string ReceivedRequest::RequestLine() const { return head.substr(0, head.find("\r\n")); }

std::string ReceivedRequest::Target() const {
    const std::string line = RequestLine();
    // The target lies between the first and second spaces: "GET /a HTTP/1.1" gives "/a".
    const size_t start = line.find(' ') + 1;
    return line.substr(start, line.find(' ', start) - start);
}

std::string ReceivedRequest::HeaderValue(std::string_view name) const {
    for (const std::string& line : HeaderLines()) {
        // The name must be followed directly by ':' and matches regardless of case, so
        // "content-length: 5" matches but "Content-Length : 5" does not.
        if (line.size() <= name.size() || line[name.size()] != ':') continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = std::tolower(line[i]) == std::tolower(name[i]);
        if (!same) continue;
        // Leading spaces are skipped and trailing ones kept; an empty value gives an empty string.
        const size_t value = line.find_first_not_of(' ', name.size() + 1);
        return value == std::string::npos ? std::string() : line.substr(value);
    }
    return {};
}

// Lines after the request line; head ends in CRLF, so "GET / HTTP/1.1\r\nA: 1\r\n" yields just "A:
// 1" before start reaches the final CRLF.
std::vector<std::string> ReceivedRequest::HeaderLines() const {
    std::vector<std::string> lines;
    size_t start = head.find("\r\n");
    while (start != std::string::npos && start + 2 < head.size()) {
        const size_t end = head.find("\r\n", start + 2);
        lines.push_back(head.substr(start + 2, end - start - 2));
        start = end;
    }
    return lines;
}

std::optional<ReceivedRequest> LoopbackConnection::ReadRequest() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    ReceivedRequest request;
    size_t headEnd;
    // Keeps reading until the blank line is there and, measured by the header parsed so far, the
    // whole body after it.
    while ((headEnd = unread_.find("\r\n\r\n")) == std::string::npos ||
           unread_.size() < headEnd + 4 + BodyLength(ReceivedRequest{unread_.substr(0, headEnd + 2), ""})) {
        // The five seconds run from the call and cover the whole request.
        if (std::chrono::steady_clock::now() > deadline || server_.Stopping()) return std::nullopt;
        if (!WaitReadable(fd_, kPollMilliseconds)) continue;
        char buffer[65536];
        const ssize_t count = recv(fd_, buffer, sizeof buffer, 0);
        // The peer closing or an error before a full request ends the read with nothing.
        if (count <= 0) return std::nullopt;
        unread_.append(buffer, size_t(count));
    }
    request.head = unread_.substr(0, headEnd + 2);
    const size_t bodyLength = BodyLength(request);
    request.body = unread_.substr(headEnd + 4, bodyLength);
    // Only this request leaves the buffer, so the bytes of a following request wait for the next
    // call.
    unread_.erase(0, headEnd + 4 + bodyLength);
    server_.Record(request);
    return request;
}

bool LoopbackConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a vanished peer into an error instead of SIGPIPE.
        const ssize_t count = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count <= 0) return false;
        bytes.remove_prefix(size_t(count));
    }
    return true;
}

// Discards whatever arrives until the peer closes or errors, or the server stops.
void LoopbackConnection::WaitForHangUp() {
    while (!server_.Stopping()) {
        if (!WaitReadable(fd_, kPollMilliseconds)) continue;
        char buffer[4096];
        if (recv(fd_, buffer, sizeof buffer, 0) <= 0) return;
    }
}

void LoopbackConnection::Reset() {
    // A zero linger makes the close in Serve abort the connection with a reset rather than an
    // orderly end.
    const linger abort{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    shutdown(fd_, SHUT_RDWR);
}

LoopbackServer::LoopbackServer(Handler handler, int connectionsAtOnce) : handler_(std::move(handler)) {
    // Non-blocking: of the threads woken for one connection, those that do
    // not get it go back to waiting.
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // The zeroed address has port 0, so bind lets the system choose and getsockname reads the
    // choice back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    port_ = ntohs(address.sin_port);
    // The threads start last, once the listener, handler and port are all set.
    for (int i = 0; i < connectionsAtOnce; ++i) threads_.emplace_back([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    // Each thread notices the flag within one 50 ms poll, as do the waits inside its connection.
    stopping_ = true;
    for (std::thread& thread : threads_) thread.join();
    // Closed only after every thread has joined, so no thread polls a closed descriptor.
    close(listener_);
}

LoopbackServer::Handler LoopbackServer::Replying(std::function<std::string(const ReceivedRequest&)> reply) {
    return [reply = std::move(reply)](LoopbackConnection& connection) {
        // One request per connection; nothing is sent when reading it fails.
        if (const std::optional<ReceivedRequest> request = connection.ReadRequest()) connection.Send(reply(*request));
    };
}

// The same bytes answer every request.
LoopbackServer::Handler LoopbackServer::Replying(std::string response) {
    return Replying([response = std::move(response)](const ReceivedRequest&) { return response; });
}

std::string LoopbackServer::Address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<ReceivedRequest> LoopbackServer::Requests() const {
    std::lock_guard lock(mutex_);
    // A copy taken under the lock, so the caller can look at it without holding the mutex.
    return requests_;
}

bool LoopbackServer::WaitForRequests(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Rechecks every 5 ms for up to ten seconds.
    while (Requests().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void LoopbackServer::Record(ReceivedRequest request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
}

void LoopbackServer::Serve() {
    while (!stopping_) {
        if (!WaitReadable(listener_, kPollMilliseconds)) continue;
        const int fd = accept(listener_, nullptr, nullptr);
        // Another thread may have taken the connection first, which makes accept fail here.
        if (fd < 0) continue;
        // The handler runs on this thread, so at most as many connections are served at once as
        // threads were started.
        LoopbackConnection connection(fd, *this);
        handler_(connection);
        close(fd);
    }
}

// headerLines must end each line in CRLF, as they come right before Content-Length: ("200 OK", "A:
// 1\r\n", "hi") gives a head with "A: 1", "Content-Length: 2" and "Connection: close".
std::string HttpResponse(std::string_view status, std::string_view headerLines, std::string_view body) {
    return "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headerLines) +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + std::string(body);
}

// Binds to port 0, reads the number the system gave and closes, so nothing listens on that port
// when it returns.
int ClosedLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Splits on "; " and "=": "a=1; b; a=2" gives a as "twice" and b as an empty value.
std::map<std::string, std::string> CookiesByName(std::string_view cookies) {
    std::map<std::string, std::string> byName;
    while (!cookies.empty()) {
        const std::string_view pair = cookies.substr(0, cookies.find("; "));
        // min keeps the last pair, which has no separator after it, from removing past the end.
        cookies.remove_prefix(std::min(cookies.size(), pair.size() + 2));
        const size_t equals = pair.find('=');
        const std::string name(pair.substr(0, equals));
        const std::string value(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        byName[name] = byName.count(name) != 0 ? "twice" : value;
    }
    return byName;
}
