#include "platform/cookie_store.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string_view>

namespace {

// Identity -> the cookie's line.
using Cookies = std::map<std::string, std::string>;

struct Store {
    std::mutex lock;
    Cookies cookies;
};
Store& TheStore() {
    static Store store;
    return store;
}

// What libcurl compares to decide that a Set-Cookie replaces a cookie it
// holds: the domain in any letter case, whether subdomains match, the path
// and the name. A line not in the notation is its own identity.
std::string IdentityOf(std::string_view line) {
    constexpr std::string_view kHttpOnly = "#HttpOnly_";
    if (line.starts_with(kHttpOnly)) line.remove_prefix(kHttpOnly.size());
    std::string_view fields[7];
    size_t count = 0;
    for (size_t start = 0; count < 7; ++count) {
        const size_t tab = count < 6 ? line.find('\t', start) : line.size();
        if (tab == std::string_view::npos) return std::string(line);
        fields[count] = line.substr(start, tab - start);
        start = tab + 1;
    }
    std::string identity(fields[0]);
    for (char& c : identity) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const size_t field : {1, 2, 5}) identity.append(1, '\t').append(fields[field]);
    return identity;
}

Cookies ByIdentity(const std::vector<std::string>& lines) {
    Cookies cookies;
    for (const std::string& line : lines) cookies[IdentityOf(line)] = line;
    return cookies;
}

}  // namespace

std::vector<std::string> HandOutCookies() {
    Store& store = TheStore();
    const std::lock_guard hold(store.lock);
    std::vector<std::string> lines;
    lines.reserve(store.cookies.size());
    for (const auto& [identity, line] : store.cookies) lines.push_back(line);
    return lines;
}

void TakeBackCookies(const std::vector<std::string>& handedOut, const curl_slist* held) {
    Cookies before = ByIdentity(handedOut);
    Cookies after;
    for (; held != nullptr; held = held->next) after[IdentityOf(held->data)] = held->data;
    Store& store = TheStore();
    const std::lock_guard hold(store.lock);
    for (auto& [identity, line] : after) {
        const auto was = before.find(identity);
        if (was == before.end() || was->second != line) store.cookies[identity] = std::move(line);
    }
    for (const auto& [identity, line] : before) {
        if (after.count(identity) != 0) continue;
        const auto now = store.cookies.find(identity);
        if (now != store.cookies.end() && now->second == line) store.cookies.erase(now);
    }
}
