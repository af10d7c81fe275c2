// The HTTP layer's handles and entry points. A request handle owns one
// transfer (platform/http_transfer.h), which runs on the caller's thread.
//
// Requests on different threads run side by side: the set of live handles
// is shared under a lock, and so are the cookie store and libcurl's global
// state; a request's own state belongs to the thread that drives it, except
// its abandoned flag, which any thread may set.
#include "platform/wininet.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "platform/http_transfer.h"

namespace {

// Every lookup names the kind it expects, so a connection handle passed where a request is wanted
// is refused just like a closed one.
enum class HandleKind { kRoot, kConnection, kRequest };

// One struct serves all three kinds, and only the fields of its kind are filled: the session for
// roots and connections, host and port for connections, and the transfer for requests.
struct InternetHandle {
    HandleKind kind;
    Session session{};
    std::string host{};  // connections
    int32_t port = 0;
    std::unique_ptr<Transfer> transfer{};  // requests
};

// Every handle given out and not yet closed; anything else is refused, so a
// stale or foreign handle is never dereferenced.
struct LiveHandleSet {
    std::mutex lock;
    std::set<InternetHandle*> handles;
};
// The set is a function-local static, so it is built on first use, whatever order other statics
// are initialized in.
LiveHandleSet& LiveHandles() {
    static LiveHandleSet live;
    return live;
}

// The pointer enters the set under the lock before ownership leaves the unique_ptr. From then on
// the set stands for ownership, and InternetCloseHandle deletes the handle.
HINTERNET GiveOut(std::unique_ptr<InternetHandle> handle) {
    LiveHandleSet& live = LiveHandles();
    const std::lock_guard hold(live.lock);
    live.handles.insert(handle.get());
    return handle.release();
}

// The caller holds the set's lock.
InternetHandle* FindLocked(HINTERNET handle, HandleKind kind) {
    // The caller's pointer is only compared until the set confirms it is live. Its kind is read
    // only after that check.
    auto* found = static_cast<InternetHandle*>(handle);
    if (LiveHandles().handles.count(found) == 0 || found->kind != kind) return nullptr;
    return found;
}

// A handle stays valid after the lock is let go because only its owner,
// the thread using it, closes it.
InternetHandle* Find(HINTERNET handle, HandleKind kind) {
    const std::lock_guard hold(LiveHandles().lock);
    return FindLocked(handle, kind);
}

}  // namespace

// When this fails (proxy type with no list, or an unknown type), the unique_ptr frees the
// half-built root.
HINTERNET InternetOpenA(const char* agent, uint32_t accessType, const char* proxy, const char* proxyBypass, uint32_t) {
    auto root = std::make_unique<InternetHandle>(InternetHandle{.kind = HandleKind::kRoot});
    if (agent != nullptr) root->session.agent = agent;
    if (accessType == INTERNET_OPEN_TYPE_PROXY) {
        if (proxy == nullptr || *proxy == 0) return nullptr;
        root->session.proxyList = proxy;
        if (proxyBypass != nullptr) root->session.bypassList = proxyBypass;
    } else if (accessType != INTERNET_OPEN_TYPE_DIRECT) {
        return nullptr;
    }
    return GiveOut(std::move(root));
}

HINTERNET InternetConnectA(HINTERNET internet, const char* serverName, int32_t port, const char*, const char*,
                           uint32_t service, uint32_t, uintptr_t) {
    // The root is read after Find has released the lock. Port 0 passes these checks.
    const InternetHandle* root = Find(internet, HandleKind::kRoot);
    if (root == nullptr || serverName == nullptr || *serverName == 0 || service != INTERNET_SERVICE_HTTP || port < 0 ||
        port > 65535)
        return nullptr;
    // The session is copied here rather than referenced, which is what lets the root be closed
    // before its connections.
    auto connection =
        std::make_unique<InternetHandle>(InternetHandle{.kind = HandleKind::kConnection, .session = root->session});
    connection->host = serverName;
    connection->port = port;
    return GiveOut(std::move(connection));
}

HINTERNET HttpOpenRequestA(HINTERNET connection, const char* verb, const char* objectName, const char* version,
                           const char* referrer, const char* const* acceptTypes, uint32_t flags, uintptr_t) {
    const InternetHandle* parent = Find(connection, HandleKind::kConnection);
    if (parent == nullptr) return nullptr;
    // Started before RequestUrl builds the first libcurl object for this request.
    StartLibcurl();
    // A null object name becomes "/". Likewise, a null or empty verb becomes "GET" and a null
    // version "HTTP/1.1".
    CURLU* url = RequestUrl((flags & INTERNET_FLAG_SECURE) != 0, parent->host, parent->port,
                            objectName != nullptr ? objectName : "/");
    if (url == nullptr) return nullptr;
    auto request = std::make_unique<InternetHandle>(InternetHandle{.kind = HandleKind::kRequest});
    request->transfer = NewTransfer(parent->session, verb != nullptr && *verb != 0 ? verb : "GET", url,
                                    version != nullptr ? version : "HTTP/1.1", referrer, acceptTypes, flags);
    if (request->transfer == nullptr) return nullptr;
    return GiveOut(std::move(request));
}

int32_t HttpSendRequestA(HINTERNET request, const char* headers, uint32_t headersLength, const void* body,
                         uint32_t bodyLength) {
    InternetHandle* handle = Find(request, HandleKind::kRequest);
    // Once its transfer is marked sent, a request refuses any further send.
    if (handle == nullptr || handle->transfer->sent) return 0;
    std::string_view block;
    if (headers != nullptr)
        block = headersLength == UINT32_MAX ? std::string_view(headers) : std::string_view(headers, headersLength);
    // The header block is cut at its first NUL. For example, "A: 1\r\n\0B: 2" with length 13 sends
    // only "A: 1\r\n". Without a NUL, find gives npos and the whole block is kept.
    return SendTransfer(*handle->transfer, block.substr(0, block.find('\0')), body, bodyLength) ? 1 : 0;
}

int32_t InternetReadFile(HINTERNET request, void* buffer, uint32_t bytesToRead, uint32_t* bytesRead) {
    // Zeroed first, so every failure after this point reports 0 bytes read.
    if (bytesRead == nullptr) return 0;
    *bytesRead = 0;
    InternetHandle* handle = Find(request, HandleKind::kRequest);
    // Reading before sending is refused. A null buffer is accepted only when zero bytes are asked
    // for.
    if (handle == nullptr || !handle->transfer->sent || (buffer == nullptr && bytesToRead > 0)) return 0;
    return ReadTransfer(*handle->transfer, buffer, bytesToRead, bytesRead) ? 1 : 0;
}

int32_t HttpQueryInfoA(HINTERNET request, uint32_t infoLevel, void* buffer, uint32_t* bufferLength, uint32_t*) {
    const InternetHandle* handle = Find(request, HandleKind::kRequest);
    if (handle == nullptr || infoLevel != HTTP_QUERY_RAW_HEADERS_CRLF || bufferLength == nullptr) return 0;
    const Transfer& transfer = *handle->transfer;
    if (!transfer.headerBlockComplete) return 0;
    const std::string& block = transfer.headerBlock;
    // A 40-byte block needs 41 bytes with its NUL. If *bufferLength is 40, it becomes 41 and the
    // call fails. If it is 41, all 41 bytes are copied and *bufferLength becomes 40.
    if (buffer == nullptr || block.size() + 1 > *bufferLength) {
        *bufferLength = uint32_t(block.size() + 1);
        return 0;
    }
    std::memcpy(buffer, block.c_str(), block.size() + 1);
    *bufferLength = uint32_t(block.size());
    return 1;
}

int32_t InternetAbandonRequest(HINTERNET request) {
    // The lock is held through AbandonTransfer. A concurrent close therefore either erases the
    // handle first, so it is not found here, or waits for the lock, so the delete comes only after
    // the abandon is done.
    const std::lock_guard hold(LiveHandles().lock);
    InternetHandle* handle = FindLocked(request, HandleKind::kRequest);
    if (handle == nullptr) return 0;
    AbandonTransfer(*handle->transfer);
    return 1;
}

int32_t InternetCloseHandle(HINTERNET handle) {
    auto* found = static_cast<InternetHandle*>(handle);
    {
        LiveHandleSet& live = LiveHandles();
        const std::lock_guard hold(live.lock);
        // A null, unknown or already closed handle is not in the set, so it returns 0 and nothing
        // is deleted. The delete runs outside the lock.
        if (live.handles.erase(found) == 0) return 0;
    }
    delete found;
    return 1;
}

int32_t InternetGetLastResponseInfoA(uint32_t* error, char* buffer, uint32_t* bufferLength) {
    // The failure belongs to the calling thread, not to any handle.
    const TransferFailure& failure = LastTransferFailure();
    if (error != nullptr) *error = failure.error;
    // With no length pointer, only the error code is reported.
    if (bufferLength == nullptr) return 1;
    if (buffer != nullptr && *bufferLength > 0) {
        // Suppose the description is 10 bytes and *bufferLength is 4. Then 3 bytes and a NUL are
        // written, and *bufferLength becomes 10, which tells the caller the text was cut.
        const size_t copied = std::min<size_t>(failure.description.size(), *bufferLength - 1);
        std::memcpy(buffer, failure.description.data(), copied);
        buffer[copied] = '\0';
    }
    *bufferLength = uint32_t(failure.description.size());
    return 1;
}
