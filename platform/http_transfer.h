// One HTTP request's transfer on libcurl's multi interface: the request's
// configuration, sending it, and reading its body. The transfer runs only
// inside SendTransfer and ReadTransfer, on the caller's thread. The body is
// never gathered here: the write callback keeps what libcurl delivered up to
// the size of its receive buffer and pauses the transfer until the caller
// has read it.
//
// A transfer belongs to the thread that drives it, except its abandoned
// flag, which AbandonTransfer may set from any thread. The cookie store
// (platform/cookie_store.h) and libcurl's global state are shared under
// locks; no libcurl data is shared between transfers.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cookie_store.h"

// What a root handle was opened with; its connections copy it and their
// requests take what they need of it, so closing a parent first leaves
// nothing dangling.
struct Session {
    std::optional<std::string> agent;
    std::string proxyList;  // empty: a direct connection
    std::string bypassList;
};

// A request's transfer state.
struct Transfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    CURLU* url = nullptr;
    curl_slist* headerLines = nullptr;
    std::string verb;
    bool keepsCookies = false;
    CookieLines cookiesHandedOut;  // the store's cookies as the transfer started
    bool sent = false;
    bool done = false;
    CURLcode result = CURLE_OK;
    bool paused = false;
    std::atomic<bool> abandoned = false;
    std::string piece;  // body bytes delivered by libcurl, not yet read
    size_t pieceRead = 0;
    std::string headerBlock;  // the lines of the latest response, each ending "\r\n"
    bool headerBlockComplete = false;
    std::chrono::steady_clock::time_point lastByte;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy != nullptr) {
            if (sent) curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr) curl_multi_cleanup(multi);
        if (url != nullptr) curl_url_cleanup(url);
        curl_slist_free_all(headerLines);
    }
    size_t Unread() const { return piece.size() - pieceRead; }
};

// libcurl's global state, made at the first request and released at exit.
void StartLibcurl();

// The address of a request, or null when the host or port cannot form one.
// A host name goes to the resolver only as printable ASCII.
CURLU* RequestUrl(bool secure, const std::string& host, int32_t port, std::string_view objectName);

// A transfer of the address (which it takes over) configured as the
// request's verb, version, referrer, accept types and INTERNET_FLAG_ flags
// ask; null when libcurl cannot make its handles.
std::unique_ptr<Transfer> NewTransfer(const Session& session, std::string verb, CURLU* url, std::string_view version,
                                      const char* referrer, const char* const* acceptTypes, uint32_t flags);

// Sends the request with the extra header lines and the body, and runs it
// until body bytes are waiting or it has ended; the cookies it was handed
// and those the responses set go back to the store. True when a complete
// response head arrived.
bool SendTransfer(Transfer& transfer, std::string_view headerBlock, const void* body, uint32_t bodyLength);

// Copies up to `bytesToRead` body bytes, running the transfer when none
// are waiting; false when none came and the transfer failed.
bool ReadTransfer(Transfer& transfer, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead);

// Why the calling thread's last SendTransfer or ReadTransfer that failed did
// so: an ERROR_ code of wininet.h and libcurl's description.
struct TransferFailure {
    uint32_t error = 0;
    std::string description{};
};
const TransferFailure& LastTransferFailure();

// Makes a transfer blocked in SendTransfer or ReadTransfer on another thread
// return soon, and every later call at once.
void AbandonTransfer(Transfer& transfer);
