// One GET through the HTTP layer as the command line makes it, for pages
// and downloads alike: the response head read whole whatever its size, the
// body streamed to the caller. (The window's page fetch, web/fetch.h, keeps
// its own fixed behaviour.)
//
//   WebResponse page = SendGet("http://echo.example/sound/1", {.agent = "varnoke/1.0"});
//   if (page.status == 0) ...;                     // no response at all
//   char buffer[65536];
//   uint32_t count = 0;
//   while (ReadBody(page, buffer, sizeof buffer, count) && count > 0) ...;
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "web/abandon.h"
#include "web/internet_handle.h"

struct GetRequest {
    std::string agent{};
    std::vector<std::string> headerLines{};  // "Name: value" each
    FetchAbandon* abandon = nullptr;         // lets another thread end the request
};

// An open request and its response head; the handles close with it.
struct WebResponse {
    InternetHandle root{}, connection{}, request{};
    std::unique_ptr<AbandonableRequest> abandonable{};  // goes before the request closes
    std::string head{};                                 // the status line and header lines, each ending "\r\n"
    int status = 0;                                     // 0 when no response arrived
};

// Sends the GET (the address with or without its scheme, as FetchPage takes
// it) with the layer's own cookie store; redirects are followed, and an
// http address is not sent on to https.
WebResponse SendGet(const std::string& address, const GetRequest& get);

// Reads up to `size` body bytes into `buffer`, `count` of them; count 0 and
// true at the body's end, false when the transfer failed.
bool ReadBody(const WebResponse& response, char* buffer, uint32_t size, uint32_t& count);

// Why this thread's last request that got no response, or whose body
// failed, did so: the layer's ERROR_ code and its description.
struct RequestFailure {
    uint32_t error = 0;
    std::string description{};
};
RequestFailure LastRequestFailure();
