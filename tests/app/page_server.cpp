/*
 * Runs an httplib server on a loopback port chosen at bind time, answering every GET from the
 * pages map and counting each requested path, found or not. The constructor binds before it starts
 * the listening thread, so Address works as soon as construction returns. One mutex guards both
 * maps between the test thread and the server thread, and the destructor stops the server before
 * joining.
 */
#include "tests/app/page_server.h"

#include <httplib.h>

PageServer::PageServer() : server_(std::make_unique<httplib::Server>()) {
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(mutex_);
        // Counted before the lookup, so paths that get 404 are counted too.
        ++requests_[request.path];
        const auto page = pages_.find(request.path);
        if (page == pages_.end()) {
            response.status = 404;
            return;
        }
        response.set_content(page->second, "text/html; charset=utf-8");
    });
    // Bound and listening from here on: connections wait in the backlog
    // until the thread takes them.
    port_ = server_->bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

PageServer::~PageServer() {
    // stop makes listen_after_bind return; without it the join would wait for ever.
    server_->stop();
    thread_.join();
}

void PageServer::Serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    pages_[path] = std::move(body);
}

std::string PageServer::Address(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

int PageServer::Requests(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const auto count = requests_.find(path);
    return count == requests_.end() ? 0 : count->second;
}

std::string SoundPageAmidProse(size_t proseBytes, std::string_view link, std::string_view duration,
                               std::string_view cover, std::string_view name) {
    std::string prose;
    while (prose.size() < proseBytes) prose += "<p class=\"comment\">这段声音很好听，我每天都会听一遍。Echo 回声</p>\n";
    const std::string page = SoundPage(link, duration, cover, name);
    // 7 is the length of "<body>\n", so the split falls just after that line.
    const size_t body = page.find("<body>\n") + 7;
    // The same prose goes right after the body tag and again at the very end.
    return page.substr(0, body) + prose + page.substr(body) + prose;
}
