// A web site on 127.0.0.1 for the tests: bodies by path, on a port the
// system picks, every request recorded. Unknown paths get 404, "/500" gets
// 500. Bodies honour "Range: bytes=N-" with 206 unless told not to.
//
//   LoopbackSite site;
//   site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "03:25", "", "雨"));
//   site.Serve("/s/1.mp3", std::string(1000, 'x'));
//   site.Requests("/sound/1");   // 0 until something asks for it
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/sound_page_html.h"

class LoopbackSite {
   public:
    explicit LoopbackSite(bool honourRange = true);

    // Served with 200 from now on.
    void Serve(const std::string& path, std::string body);
    std::string Address(std::string_view path) const { return server_->Address(path); }
    // The requests for the path, in order, and how many there were.
    std::vector<ReceivedRequest> RequestsFor(std::string_view path) const;
    int Requests(std::string_view path) const { return int(RequestsFor(path).size()); }

   private:
    std::string Reply(const ReceivedRequest& request);

    bool honourRange_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> bodies_;
    std::unique_ptr<LoopbackServer> server_;
};
