/*
 * Puts a map of bodies by path in front of a LoopbackServer whose handler answers each request
 * through Reply. Serve can add bodies while requests are being answered, since both take the
 * mutex. RequestsFor filters the server's recorded requests by exact target, so a query string
 * makes a different path.
 */
#include "tests/support/site.h"

LoopbackSite::LoopbackSite(bool honourRange)
    : honourRange_(honourRange),
      server_(std::make_unique<LoopbackServer>(
          LoopbackServer::Replying([this](const ReceivedRequest& request) { return Reply(request); }))) {}

void LoopbackSite::Serve(const std::string& path, std::string body) {
    const std::lock_guard lock(mutex_);
    bodies_[path] = std::move(body);
}

std::vector<ReceivedRequest> LoopbackSite::RequestsFor(std::string_view path) const {
    std::vector<ReceivedRequest> found;
    for (ReceivedRequest& request : server_->Requests())
        if (request.Target() == path) found.push_back(std::move(request));
    return found;
}

std::string LoopbackSite::Reply(const ReceivedRequest& request) {
    const std::string path = request.Target();
    if (path == "/500") return HttpResponse("500 Internal Server Error", "", "<html>oops</html>");
    const std::lock_guard lock(mutex_);
    const auto found = bodies_.find(path);
    if (found == bodies_.end()) return HttpResponse("404 Not Found", "", "<html>none</html>");
    const std::string& body = found->second;
    const std::string range = request.HeaderValue("Range");
    if (!honourRange_ || !range.starts_with("bytes=")) return HttpResponse("200 OK", "", body);
    // stoul reads the digits after "bytes=" and stops at "-". So "bytes=400-" on a 1000-byte body
    // gives 206 with "bytes 400-999/1000" and 600 bytes, and any start at 1000 or beyond gives
    // 416.
    const size_t from = std::stoul(range.substr(6));
    if (from >= body.size())
        return HttpResponse("416 Range Not Satisfiable",
                            "Content-Range: bytes */" + std::to_string(body.size()) + "\r\n", "");
    return HttpResponse("206 Partial Content",
                        "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                            std::to_string(body.size()) + "\r\n",
                        body.substr(from));
}
