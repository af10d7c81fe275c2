/*
 * Holds the process's cookie lines in one map guarded by a mutex. HandOutCookies copies the map
 * under the lock, and TakeBackCookies merges a transfer's libcurl cookie list into it by the
 * identities that IdentityOf builds.
 */
#include "platform/cookie_store.h"

#include <cctype>
#include <mutex>
#include <string_view>

namespace {

struct Store {
    std::mutex lock;
    CookieLines cookies;
};
Store& TheStore() {
    static Store store;
    return store;
}

// A line's identity (see CookieLines); a line not in the notation is its own.
std::string IdentityOf(std::string_view line) {
    constexpr std::string_view kHttpOnly = "#HttpOnly_";
    if (line.starts_with(kHttpOnly)) line.remove_prefix(kHttpOnly.size());
    std::string_view fields[7];
    size_t count = 0;
    for (size_t start = 0; count < 7; ++count) {
        // Six tabs are needed; the seventh field, the value, runs to the line's end.
        const size_t tab = count < 6 ? line.find('\t', start) : line.size();
        if (tab == std::string_view::npos) return std::string(line);
        fields[count] = line.substr(start, tab - start);
        start = tab + 1;
    }
    std::string identity(fields[0]);
    for (char& c : identity) c = char(std::tolower(static_cast<unsigned char>(c)));
    // Fields 1, 2 and 5 are the subdomains flag, path and name, joined by tabs after the
    // lowercased domain; the "#HttpOnly_" mark was dropped above, so it does not change a cookie's
    // identity.
    for (const size_t field : {1, 2, 5}) identity.append(1, '\t').append(fields[field]);
    return identity;
}

}  // namespace

CookieLines HandOutCookies() {
    Store& store = TheStore();
    const std::lock_guard hold(store.lock);
    return store.cookies;
}

void TakeBackCookies(const CookieLines& handedOut, const curl_slist* held) {
    CookieLines after;
    // When two lines share an identity, the later one is kept.
    for (; held != nullptr; held = held->next) after[IdentityOf(held->data)] = held->data;
    Store& store = TheStore();
    const std::lock_guard hold(store.lock);
    for (auto& [identity, line] : after) {
        const auto was = handedOut.find(identity);
        if (was == handedOut.end() || was->second != line) store.cookies[identity] = std::move(line);
    }
    for (const auto& [identity, line] : handedOut) {
        if (after.count(identity) != 0) continue;
        const auto now = store.cookies.find(identity);
        // The line is erased only while the store still holds the very line that was handed out,
        // so a change another transfer made meanwhile survives.
        if (now != store.cookies.end() && now->second == line) store.cookies.erase(now);
    }
}
