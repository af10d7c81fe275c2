/*
 * Drives one request on a multi handle of its own that holds a single easy handle. NewTransfer
 * sets the options. SendTransfer adds the header lines, body and cookies and runs the transfer
 * until body bytes wait. ReadTransfer copies from the piece that the write callback filled,
 * resuming a paused transfer once the piece is drained. The header and body callbacks write
 * straight into the Transfer they are given, failures go to a per-thread record, and the calls
 * must come in that order, with SendTransfer called once.
 */
#include "platform/http_transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/http_notation.h"
#include "platform/wininet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kConnectSeconds = 15;
constexpr int kDefaultStallSeconds = 30;
constexpr long kMaxRedirects = 20;
constexpr long kDefaultProxyPort = 80;
// libcurl's receive buffer: the most body held for the reader, and the step
// in which a large body is paused and resumed. libcurl hands the body on in
// pieces of 16 KB at most; taking several before pausing spares a pause and
// a resume for each.
constexpr long kReceiveBufferBytes = 256 * 1024;

// A transfer that waits this long without receiving a byte is given up.
// Tests shorten it with VARNOKE_HTTP_STALL_SECONDS; the program never sets it.
Clock::duration StallLimit() {
    const char* value = std::getenv("VARNOKE_HTTP_STALL_SECONDS");
    // A non-numeric or non-positive value falls back to 30 seconds.
    const int seconds = value != nullptr ? std::atoi(value) : 0;
    return std::chrono::seconds(seconds > 0 ? seconds : kDefaultStallSeconds);
}

// Header lines keep the latest response's status line and headers; a new
// status line (after a redirect or an interim response) starts afresh, and
// trailers after the blank line are not part of it.
size_t OnHeaderLine(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    // Header bytes count as traffic for the stall clock, just as body bytes do.
    transfer.lastByte = Clock::now();
    std::string_view line(data, size * count);
    while (!line.empty() && IsLineBreak(line.back())) line.remove_suffix(1);
    if (line.starts_with("HTTP/")) {
        // For a 302 followed by a 200, or a 100 before the final status, only the last response's
        // lines remain.
        transfer.headerBlock.clear();
        transfer.headerBlockComplete = false;
    } else if (transfer.headerBlockComplete) {
        // Lines after the blank line, such as trailers, are consumed but not kept.
        return size * count;
    }
    if (line.empty()) {
        transfer.headerBlockComplete = true;
    } else {
        transfer.headerBlock.append(line);
        transfer.headerBlock.append("\r\n");
    }
    return size * count;
}

size_t OnBodyPiece(char* data, size_t size, size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    transfer.lastByte = Clock::now();
    const size_t length = size * count;
    // The piece is refused only when unread bytes would grow past the receive buffer, for example
    // 250 KB unread plus a 16 KB piece; with nothing unread, it is always taken. After a pause,
    // libcurl delivers the same data again on resume.
    if (transfer.Unread() > 0 && transfer.Unread() + length > size_t(kReceiveBufferBytes)) {
        transfer.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Bytes already read are dropped first, so piece holds only unread bytes and pieceRead starts
    // over at 0.
    transfer.piece.erase(0, transfer.pieceRead);
    transfer.pieceRead = 0;
    transfer.piece.append(data, length);
    return length;
}

void Abandon(Transfer& transfer) {
    transfer.done = true;
    transfer.result = CURLE_ABORTED_BY_CALLBACK;
}

void CollectResult(Transfer& transfer) {
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(transfer.multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        transfer.done = true;
        transfer.result = message->data.result;
    }
}

// Runs the transfer until body bytes are waiting to be read or it has ended.
// The stall clock starts afresh here: time the caller spends away from the
// layer does not count.
void RunUntilBodyOrEnd(Transfer& transfer) {
    // Resuming waits until every waiting byte has been read, so the piece is empty when libcurl
    // delivers again.
    if (transfer.paused && transfer.Unread() == 0) {
        transfer.paused = false;
        curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
    }
    const Clock::duration limit = StallLimit();
    transfer.lastByte = Clock::now();
    while (!transfer.done && transfer.Unread() == 0) {
        if (transfer.abandoned) return Abandon(transfer);
        int running = 0;
        curl_multi_perform(transfer.multi, &running);
        CollectResult(transfer);
        if (transfer.done || transfer.Unread() > 0) return;
        const Clock::duration quiet = Clock::now() - transfer.lastByte;
        // Only silence counts here, because any header or body byte moves lastByte forward.
        if (quiet >= limit) {
            transfer.done = true;
            transfer.result = CURLE_OPERATION_TIMEDOUT;
            return;
        }
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(limit - quiet).count();
        // The wait is the stall time left plus 1 ms, capped at one second, so the abandoned flag
        // is checked at least once a second; curl_multi_wakeup ends the wait sooner. With 30 s
        // allowed and 29.5 s quiet, it waits 501 ms.
        curl_multi_poll(transfer.multi, nullptr, 0, int(std::min<int64_t>(wait + 1, 1000)), nullptr);
    }
}

void SetUpBody(Transfer& transfer, const void* body, uint32_t bodyLength) {
    CURL* easy = transfer.easy;
    const bool hasBody = body != nullptr && bodyLength > 0;
    if (hasBody || transfer.verb == "POST") {
        // A POST without a body still sends an empty one. The size is set before the fields are
        // copied, so a body with NUL bytes in it is taken whole.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(hasBody ? bodyLength : 0));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, hasBody ? static_cast<const char*>(body) : "");
    }
    if (transfer.verb == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (transfer.verb != "POST" && (hasBody || transfer.verb != "GET")) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, transfer.verb.c_str());
    }
}

}  // namespace

void StartLibcurl() {
    struct Global {
        // The function-local static runs curl_global_init once, on the first call, and
        // curl_global_cleanup at static destruction.
        Global() { curl_global_init(CURL_GLOBAL_DEFAULT); }
        ~Global() { curl_global_cleanup(); }
    };
    static Global global;
}

CURLU* RequestUrl(bool secure, const std::string& host, int32_t port, std::string_view objectName) {
    if (!IsHostName(host)) return nullptr;
    CURLU* url = curl_url();
    const std::string target = RequestTarget(objectName);
    // Only the first '?' splits the path from the query; RequestTarget has already dropped the
    // fragment.
    const size_t question = target.find('?');
    bool formed = curl_url_set(url, CURLUPART_SCHEME, secure ? "https" : "http", 0) == CURLUE_OK &&
                  curl_url_set(url, CURLUPART_HOST, host.c_str(), 0) == CURLUE_OK &&
                  curl_url_set(url, CURLUPART_PATH, target.substr(0, question).c_str(), 0) == CURLUE_OK;
    // Port 0 leaves the scheme's default port.
    if (formed && port != 0) formed = curl_url_set(url, CURLUPART_PORT, std::to_string(port).c_str(), 0) == CURLUE_OK;
    if (formed && question != std::string::npos)
        formed = curl_url_set(url, CURLUPART_QUERY, target.substr(question + 1).c_str(), 0) == CURLUE_OK;
    if (formed) return url;
    // When libcurl refuses any part, the handle is released and the caller gets null.
    curl_url_cleanup(url);
    return nullptr;
}

std::unique_ptr<Transfer> NewTransfer(const Session& session, std::string verb, CURLU* url, std::string_view version,
                                      const char* referrer, const char* const* acceptTypes, uint32_t flags) {
    auto transfer = std::make_unique<Transfer>();
    transfer->verb = std::move(verb);
    transfer->url = url;
    transfer->multi = curl_multi_init();
    transfer->easy = curl_easy_init();
    // The Transfer already owns the address and any handle that was made, so returning null
    // releases them.
    if (transfer->multi == nullptr || transfer->easy == nullptr) return nullptr;
    CURL* easy = transfer->easy;
    const bool secure = (flags & INTERNET_FLAG_SECURE) != 0;

    curl_easy_setopt(easy, CURLOPT_CURLU, url);
    // Dot segments in the path are sent as written, and only http and https may be used.
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     version == "HTTP/1.0" ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    if (session.agent) curl_easy_setopt(easy, CURLOPT_USERAGENT, WithoutLineBreaks(*session.agent).c_str());
    if (referrer != nullptr) curl_easy_setopt(easy, CURLOPT_REFERER, WithoutLineBreaks(referrer).c_str());
    if (acceptTypes != nullptr && *acceptTypes != nullptr) {
        std::string accept = "Accept: ";
        for (const char* const* type = acceptTypes; *type != nullptr; ++type)
            accept += (type == acceptTypes ? "" : ", ") + WithoutLineBreaks(*type);
        transfer->headerLines = curl_slist_append(transfer->headerLines, accept.c_str());
    }

    const std::string proxy = ProxyFor(session.proxyList, secure ? "https" : "http");
    curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, kDefaultProxyPort);
    curl_easy_setopt(easy, CURLOPT_NOPROXY, NoProxyList(session.bypassList).c_str());

    const bool follow = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    // A secure request is never redirected to plain http; a plain one goes
    // to https only when the caller allows it.
    const char* redirectSchemes = secure                                                  ? "https"
                                  : (flags & INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS) != 0 ? "http,https"
                                                                                          : "http";
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, redirectSchemes);

    // A cookie engine of the transfer's own, without a file; the process's
    // cookies reach it as the request is sent.
    transfer->keepsCookies = (flags & INTERNET_FLAG_NO_COOKIES) == 0;
    if (transfer->keepsCookies) curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");

    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    // Both callbacks get the Transfer's address, so the Transfer must stay where make_unique put
    // it.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBodyPiece);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    return transfer;
}

namespace {

thread_local TransferFailure lastFailure;

uint32_t ErrorCode(CURLcode result) {
    switch (result) {
        case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY: return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
        case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_TOO_MANY_REDIRECTS:
        case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_HTTP_REDIRECT_FAILED;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION: return ERROR_INTERNET_SECURE_FAILURE;
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_HTTP2: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        // Codes not listed are reported as a reset connection.
        default: return ERROR_INTERNET_CONNECTION_RESET;
    }
}

// Records why the transfer failed; returns false for the caller to pass on.
bool Failed(const Transfer& transfer) {
    // A call can fail while libcurl reports success, for instance when a response head never
    // completed; that case is recorded as a receive error.
    const CURLcode result = transfer.result != CURLE_OK ? transfer.result : CURLE_RECV_ERROR;
    lastFailure = {ErrorCode(result), curl_easy_strerror(result)};
    return false;
}

}  // namespace

const TransferFailure& LastTransferFailure() { return lastFailure; }

bool SendTransfer(Transfer& transfer, std::string_view headerBlock, const void* body, uint32_t bodyLength) {
    for (const std::string& line : RequestHeaderLines(headerBlock))
        transfer.headerLines = curl_slist_append(transfer.headerLines, line.c_str());
    curl_easy_setopt(transfer.easy, CURLOPT_HTTPHEADER, transfer.headerLines);
    SetUpBody(transfer, body, bodyLength);
    if (transfer.keepsCookies) {
        transfer.cookiesHandedOut = HandOutCookies();
        // Each cookie line is fed to the transfer's own engine before the handle is added, so the
        // first request already carries the cookies.
        for (const auto& [identity, line] : transfer.cookiesHandedOut)
            curl_easy_setopt(transfer.easy, CURLOPT_COOKIELIST, line.c_str());
    }
    if (curl_multi_add_handle(transfer.multi, transfer.easy) != CURLM_OK) return Failed(transfer);
    // Tells the destructor to remove the handle from the multi.
    transfer.sent = true;
    RunUntilBodyOrEnd(transfer);
    // The response heads that arrived, redirects included, have been read:
    // what they set goes back to the store.
    if (transfer.keepsCookies) {
        curl_slist* held = nullptr;
        // The returned list belongs to the caller and is freed once it has been merged.
        curl_easy_getinfo(transfer.easy, CURLINFO_COOKIELIST, &held);
        TakeBackCookies(transfer.cookiesHandedOut, held);
        curl_slist_free_all(held);
    }
    // A completed head makes the call succeed even if the transfer ended in an error afterwards;
    // that error shows on the next read.
    return transfer.headerBlockComplete || Failed(transfer);
}

bool ReadTransfer(Transfer& transfer, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead) {
    if (transfer.abandoned) {
        // Once abandoned, every read fails at once without running libcurl.
        Abandon(transfer);
        return Failed(transfer);
    }
    if (transfer.Unread() == 0) RunUntilBodyOrEnd(transfer);
    const size_t count = std::min<size_t>(bytesToRead, transfer.Unread());
    if (count > 0) std::memcpy(buffer, transfer.piece.data() + transfer.pieceRead, count);
    transfer.pieceRead += count;
    *bytesRead = uint32_t(count);
    // Zero bytes with CURLE_OK marks the end of the body, which returns true with *bytesRead set
    // to 0. Bytes already delivered are handed out before a failure is reported.
    return count > 0 || transfer.result == CURLE_OK || Failed(transfer);
}

void AbandonTransfer(Transfer& transfer) {
    // Only the atomic flag and the multi's wakeup are touched, because the call may come from
    // another thread.
    transfer.abandoned = true;
    curl_multi_wakeup(transfer.multi);
}
