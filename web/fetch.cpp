/*
 * Makes one blocking WinINet request per call and returns the whole response body. FetchPage opens
 * a root handle, a connection and a request inside a nested scope, builds the header block from
 * the caller's lines plus defaults, sends, reads the body and then the raw headers, and lets the
 * handles close at the scope's end. Only after that are the cookies the response set cut from
 * those headers and merged into the caller's cookie text.
 */
#include "web/fetch.h"

#include <memory>

#include "platform/wininet.h"
#include "runtime/library.h"
#include "text/between.h"
#include "text/text.h"
#include "text/transforms.h"
#include "web/cookies.h"
#include "web/internet_handle.h"
#include "web/url.h"

namespace {

constexpr int32_t kReadChunk = 1024;
constexpr int32_t kHeaderBufferLength = 5000;
const char* const kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

Text AgentText(const Text& extraHeaders) {
    if (FindText(extraHeaders, "User-Agent:", {}, true) == -1) return kDefaultAgent;
    Text agent = TrimBothEnds(TakeBetween(extraHeaders, "User-Agent:", "\r\n"));
    // An empty result comes, among others, from a User-Agent line with no "\r\n" after it;
    // ValueAfterColon of the whole block then reads it, which gives the right value when that line
    // is the block's only one.
    if (TextLength(agent) == 0) agent = ValueAfterColon(extraHeaders);
    return agent;
}

// The caller's header lines followed by each default they do not name.
Text HeaderBlock(Text block, const Text& address, const Text& cookies) {
    // An empty block starts as the Accept line alone, so it gets no leading "\r\n"; a non-empty
    // one gets each default after its own last line.
    if (TextLength(block) == 0)
        block = "Accept: */*";
    else if (FindText(block, "Accept:") == -1)
        block = ConcatText(std::move(block), "\r\nAccept: */*");
    if (FindText(block, "Referer:") == -1) block = ConcatText(std::move(block), "\r\nReferer: ", address);
    if (FindText(block, "Accept-Language:") == -1) block = ConcatText(std::move(block), "\r\nAccept-Language: zh-cn");
    if (FindText(block, "Content-Type:") == -1)
        block = ConcatText(std::move(block), "\r\nContent-Type: application/x-www-form-urlencoded");
    // The Cookie line is added whenever the supplied cookies are not empty, whether or not the
    // caller's lines already hold one.
    if (TextLength(cookies) > 0) block = ConcatText(std::move(block), "\r\nCookie: ", cookies);
    return block;
}

uint32_t RequestFlags(bool cookiesSupplied, bool noRedirect, bool secure) {
    uint32_t flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NEED_FILE;
    // Supplied cookies replace the layer's own store: the layer then neither adds its stored
    // cookies nor keeps the ones the response sets.
    if (cookiesSupplied) flags |= INTERNET_FLAG_NO_COOKIES;
    if (noRedirect) flags |= INTERNET_FLAG_NO_AUTO_REDIRECT;
    // An https request is sent secure; an http one is kept from following a redirect to https.
    flags |= secure ? INTERNET_FLAG_SECURE : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    return flags;
}

Bytes ReadBody(void* request) {
    auto* read = BoundFunction<decltype(InternetReadFile)>(kInternetReadFile);
    Bytes body;
    uint32_t count = 0;
    for (;;) {
        Bytes buffer = BlankBytes(kReadChunk);
        read(request, buffer.MutablePlatformPointer(), kReadChunk, &count);
        // The loop ends on the first read that yields no bytes; BytesLeft keeps only the bytes
        // actually read out of each 1024-byte buffer.
        if (count == 0) break;
        body = ConcatBytes(std::move(body), BytesLeft(buffer, int32_t(count)));
    }
    return body;
}

// The raw response headers, every "Set-Cookie" name in that letter case;
// 5000 blanks when the layer has none that fit.
Text RawHeaders(void* request) {
    Text buffer = BlankText(kHeaderBufferLength);
    uint32_t length = kHeaderBufferLength;
    BoundFunction<decltype(HttpQueryInfoA)>(kHttpQueryInfoA)(request, HTTP_QUERY_RAW_HEADERS_CRLF,
                                                             buffer.Storage().MutableData(), &length, nullptr);
    // CStr ends the text at the layer's terminating zero, and a query that wrote nothing leaves
    // the blanks. The replace writes every spelling of Set-Cookie in one letter case for
    // CookiesSet's exact search.
    return ReplaceSubtext(Text(buffer.CStr()), "Set-Cookie", "Set-Cookie", {}, {}, false);
}

// The "name=value" of every line that holds "Set-Cookie", joined by "; ".
Text CookiesSet(const Text& rawHeaders) {
    const TextArray lines = SplitText(rawHeaders, "\r\n");
    Text cookies;
    for (int32_t i = 1; i <= lines.Count(); ++i) {
        const Text& line = lines[i];
        if (FindText(line, "Set-Cookie") == -1) continue;
        // "Set-Cookie: sid=2; path=/" gives " sid=2", trimmed to "sid=2"; a line with no ";" keeps
        // everything after the name.
        const Text value = FindText(line, ";") == -1 ? ReplaceSubtext(line, "Set-Cookie:", Text(), {}, {}, false)
                                                     : TakeBetween(line, "Set-Cookie:", ";");
        cookies = ConcatText(std::move(cookies), TrimBothEnds(value), "; ");
    }
    // Each value was followed by "; ", so dropping two characters turns "sid=2; lang=en; " into
    // "sid=2; lang=en".
    return TextLeft(cookies, TextLength(cookies) - 2);
}

}  // namespace

Bytes FetchPage(const Text& address, const FetchOptions& options) {
    Text leftOutHeaders, leftOutReturnedHeaders, leftOutReturnedCookies;
    Bytes leftOutPostBytes;
    // Each left-out option is bound to a local, so the code below reads and writes all of them
    // alike and discards the local on return.
    Text& extraHeaders = options.extraHeaders != nullptr ? *options.extraHeaders : leftOutHeaders;
    Text& returnedHeaders = options.returnedHeaders != nullptr ? *options.returnedHeaders : leftOutReturnedHeaders;
    Text& returnedCookies = options.returnedCookies != nullptr ? *options.returnedCookies : leftOutReturnedCookies;
    Bytes& postBytes = options.postBytes != nullptr ? *options.postBytes : leftOutPostBytes;
    const bool cookiesSupplied = options.cookies != nullptr;
    const Text noCookies;
    const Text& cookies = cookiesSupplied ? *options.cookies : noCookies;

    const Text verb = options.method == 1 ? "POST" : "GET";
    const bool secure = AddressIsHttps(address);
    const Text agent = AgentText(extraHeaders);
    const Text none = CharFromCode(0);

    Bytes body;
    {
        // The handles live in this scope, so they all close, in reverse order of opening, before
        // the cookies are parsed and merged.
        const bool direct = TextLength(options.proxy) == 0;
        const Text proxyList = secure ? options.proxy : ConcatText("http=", options.proxy);
        InternetHandle root(BoundFunction<decltype(InternetOpenA)>(kInternetOpenA)(
            agent.PlatformPointer(), direct ? INTERNET_OPEN_TYPE_DIRECT : INTERNET_OPEN_TYPE_PROXY,
            direct ? none.PlatformPointer() : proxyList.PlatformPointer(), direct ? none.PlatformPointer() : "", 0));
        // Each failed open returns before any out-parameter is written; handles already opened
        // close as their owners leave scope.
        if (root == nullptr) return {};
        InternetHandle connection(BoundFunction<decltype(InternetConnectA)>(kInternetConnectA)(
            root.get(), UrlHost(address).PlatformPointer(), UrlPort(address), none.PlatformPointer(),
            none.PlatformPointer(), INTERNET_SERVICE_HTTP, 0, 0));
        if (connection == nullptr) return {};
        InternetHandle request(BoundFunction<decltype(HttpOpenRequestA)>(kHttpOpenRequestA)(
            connection.get(), verb.PlatformPointer(), UrlPath(address).PlatformPointer(), "HTTP/1.1",
            none.PlatformPointer(), nullptr, RequestFlags(cookiesSupplied, options.noRedirect, secure), 0));
        if (request == nullptr) return {};
        // Declared after the request, so it is destroyed before the request handle closes.
        const AbandonableRequest abandonable(options.abandon, request.get());
        if (abandonable.AbandonedAlready()) return {};

        extraHeaders = HeaderBlock(std::move(extraHeaders), address, cookies);
        if (options.method == 0) {
            const Text noBody = "";
            BoundFunction<decltype(HttpSendRequestA)>(kHttpSendRequestAWithText)(
                request.get(), extraHeaders.PlatformPointer(), uint32_t(TextLength(extraHeaders)),
                noBody.PlatformPointer(), 0);
        } else {
            if (BytesLength(postBytes) == 0) postBytes = TextToBytes(options.postText);
            BoundFunction<decltype(HttpSendRequestA)>(kHttpSendRequestAWithBytes)(
                request.get(), extraHeaders.PlatformPointer(), uint32_t(TextLength(extraHeaders)),
                postBytes.PlatformPointer(), uint32_t(BytesLength(postBytes)));
        }
        // Body and headers are read whatever the send returned, so once the request is open every
        // out-parameter is written.
        body = ReadBody(request.get());
        returnedHeaders = RawHeaders(request.get());
    }
    returnedCookies = CookiesSet(returnedHeaders);
    if (cookiesSupplied) MergeCookies(*options.cookies, returnedCookies);
    return body;
}

Text FetchPageText(const Text& address, FetchAbandon* abandon) {
    return BytesToText(FetchPage(address, {.abandon = abandon}));
}

Text ValueAfterColon(const Text& text) {
    const int32_t colon = FindText(text, ":");
    if (colon == -1) return Text();
    // TextRight keeps what follows the 1-based colon: in "User-Agent:  Probe " the colon is at 11
    // of 19, leaving "  Probe " to trim.
    return TrimBothEnds(TextRight(text, TextLength(text) - colon));
}
