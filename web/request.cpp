/*
 * Sends one GET through WinINet and keeps the root, connection and request handles open in the
 * returned WebResponse, so the caller streams the body with ReadBody afterwards. SendGet stops at
 * the first step that fails or finds the request abandoned, leaving status 0 and an empty head;
 * LastRequestFailure then reports this thread's last layer error.
 */
#include "web/request.h"

#include <algorithm>

#include "platform/wininet.h"
#include "runtime/library.h"
#include "web/response_head.h"
#include "web/url.h"

namespace {

// Room for the head at the first query; a larger head is asked for again
// with the room the layer says it needs.
constexpr uint32_t kHeadRoom = 8 * 1024;

std::string ResponseHead(void* request) {
    auto* query = BoundFunction<decltype(HttpQueryInfoA)>(kHttpQueryInfoA);
    std::string head(kHeadRoom, '\0');
    uint32_t length = kHeadRoom;
    // A failed first query that left length within the buffer failed for a reason other than room,
    // so no head is returned; otherwise length is the room asked for and the query is made once
    // more.
    if (query(request, HTTP_QUERY_RAW_HEADERS_CRLF, head.data(), &length, nullptr) == 0) {
        if (length <= head.size()) return {};
        head.resize(length);
        if (query(request, HTTP_QUERY_RAW_HEADERS_CRLF, head.data(), &length, nullptr) == 0) return {};
    }
    // After a successful query length counts the characters written, so the resize trims the
    // unused room; a 10000-byte head fails at 8192, is asked again with the reported room and ends
    // at 10000.
    head.resize(length);
    return head;
}

}  // namespace

WebResponse SendGet(const std::string& address, const GetRequest& get) {
    const Text target(address);
    const bool secure = AddressIsHttps(target);
    WebResponse response;
    response.root.reset(BoundFunction<decltype(InternetOpenA)>(kInternetOpenA)(
        get.agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (response.root == nullptr) return response;
    response.connection.reset(BoundFunction<decltype(InternetConnectA)>(kInternetConnectA)(
        response.root.get(), UrlHost(target).PlatformPointer(), UrlPort(target), nullptr, nullptr,
        INTERNET_SERVICE_HTTP, 0, 0));
    if (response.connection == nullptr) return response;
    // Unlike FetchPage, the layer's cookie store stays on and redirects are followed.
    const uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE |
                           (secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
    response.request.reset(BoundFunction<decltype(HttpOpenRequestA)>(kHttpOpenRequestA)(
        response.connection.get(), "GET", UrlPath(target).PlatformPointer(), "HTTP/1.1", nullptr, nullptr, flags, 0));
    if (response.request == nullptr) return response;
    response.abandonable = std::make_unique<AbandonableRequest>(get.abandon, response.request.get());
    if (response.abandonable->AbandonedAlready()) return response;
    std::string lines;
    // Lines are joined by "\r\n" with none after the last; an empty list sends no header text.
    for (const std::string& line : get.headerLines) lines += (lines.empty() ? "" : "\r\n") + line;
    if (BoundFunction<decltype(HttpSendRequestA)>(kHttpSendRequestAWithText)(response.request.get(), lines.c_str(),
                                                                             uint32_t(lines.size()), "", 0) == 0)
        return response;
    response.head = ResponseHead(response.request.get());
    response.status = ResponseStatus(response.head);
    return response;
}

bool ReadBody(const WebResponse& response, char* buffer, uint32_t size, uint32_t& count) {
    count = 0;
    return BoundFunction<decltype(InternetReadFile)>(kInternetReadFile)(response.request.get(), buffer, size, &count) !=
           0;
}

RequestFailure LastRequestFailure() {
    RequestFailure failure;
    char description[256];
    uint32_t length = sizeof description;
    BoundFunction<decltype(InternetGetLastResponseInfoA)>(kInternetGetLastResponseInfoA)(&failure.error, description,
                                                                                         &length);
    // The length is capped at 255 so the copy stays within the 256-byte buffer even when the layer
    // reports more.
    failure.description.assign(description, std::min<size_t>(length, sizeof description - 1));
    return failure;
}
