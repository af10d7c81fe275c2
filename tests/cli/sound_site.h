// A sound site on 127.0.0.1 for the command-line tests: sound pages and
// files by path, answered one connection at a time, every request recorded.
// Files honour "Range: bytes=N-" with 206 unless told not to.
//
//   SoundSite site;
//   site.Add("/sound/1", SoundPage(site.Address("/s/1.mp3"), "03:25", "", "雨"));
//   site.Add("/s/1.mp3", std::string(1000, 'x'));
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "tests/web/loopback_server.h"
#include "tests/web/sound_page_html.h"

class SoundSite {
   public:
    explicit SoundSite(bool honourRange = true);

    // Served with 200 from now on; unknown paths get 404, "/500" gets 500.
    void Add(const std::string& path, std::string body);
    std::string Address(std::string_view path) const { return server_->Address(path); }
    // The requests for the path, in order.
    std::vector<ReceivedRequest> RequestsFor(std::string_view path) const;

   private:
    std::string Reply(const ReceivedRequest& request);

    bool honourRange_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::unique_ptr<LoopbackServer> server_;
};

// The path of a request line "GET /path HTTP/1.1".
std::string RequestPath(const ReceivedRequest& request);
// The value of the request's "Range:" line; empty when it has none.
std::string RangeOf(const ReceivedRequest& request);
