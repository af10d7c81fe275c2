/*
 * Turns caller text into libcurl's inputs with plain string scanning; only IsHostName calls out,
 * to inet_pton, to check an IPv6 address in brackets.
 */
#include "platform/http_notation.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <optional>

namespace {

// What libcurl skips after a header's colon: a value of these alone is no
// value to it, and the line would be dropped.
constexpr std::string_view kBlanks = " \t\v\f";

// Compares byte by byte, folding ASCII letter case, after checking that the text is long enough.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The name is everything before the first colon; a line with no colon has none.
std::optional<std::string_view> NameOfLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return line.substr(0, colon);
}

}  // namespace

std::string WithoutLineBreaks(std::string_view text) {
    std::string clean(text);
    std::erase_if(clean, IsLineBreak);
    return clean;
}

std::string ProxyFor(std::string_view list, std::string_view scheme) {
    std::string general, own;
    size_t start = 0;
    while (start < list.size()) {
        // Every blank or ';' ends an entry, so doubled separators give empty entries, which change
        // nothing. For "http=a:1 b:2", scheme http yields "a:1" and https yields "b:2".
        size_t end = list.find_first_of("; ", start);
        if (end == std::string_view::npos) end = list.size();
        const std::string_view entry = list.substr(start, end - start);
        start = end + 1;
        const size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (general.empty()) general = entry;
        } else if (entry.substr(0, equals) == scheme && own.empty()) {
            own = entry.substr(equals + 1);
        }
    }
    return own.empty() ? general : own;
}

std::string NoProxyList(std::string_view bypassList) {
    std::string hosts(bypassList);
    std::replace_if(
        hosts.begin(), hosts.end(), [](char c) { return c == ';' || c == ' '; }, ',');
    return hosts;
}

std::string RequestTarget(std::string_view objectName) {
    objectName = objectName.substr(0, objectName.find('#'));
    std::string target;
    for (unsigned char c : objectName) {
        // A space becomes "%20" and byte 0xE9 becomes "%e9"; '%' is printable, so escapes already
        // in the name pass through unchanged.
        if (c <= 0x20 || c >= 0x7F) {
            static constexpr char kHex[] = "0123456789abcdef";
            target += '%';
            target += kHex[c >> 4];
            target += kHex[c & 0xF];
        } else {
            target += char(c);
        }
    }
    // "index.html" becomes "/index.html", and an empty name becomes "/".
    if (target.empty() || target[0] != '/') target.insert(0, "/");
    return target;
}

bool IsHostName(std::string_view text) {
    if (std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7F; })) return false;
    if (!text.starts_with('[')) return true;
    if (!text.ends_with(']')) return false;
    const std::string_view inside = text.substr(1, text.size() - 2);
    const size_t percent = inside.find('%');
    // Without '%', substr(0, npos) below keeps the whole inside; with it, the zone must be
    // non-empty and made of the allowed characters, as in "[fe80::1%eth0]".
    const std::string_view zone = percent == std::string_view::npos ? "" : inside.substr(percent + 1);
    const bool zoneNamed = percent == std::string_view::npos ||
                           (!zone.empty() && std::all_of(zone.begin(), zone.end(), [](unsigned char c) {
                               return std::isalnum(c) || c == '.' || c == '-' || c == '_';
                           }));
    in6_addr address;
    return zoneNamed && inet_pton(AF_INET6, std::string(inside.substr(0, percent)).c_str(), &address) == 1;
}

std::vector<std::string> RequestHeaderLines(std::string_view block) {
    std::vector<std::string> lines;
    bool namesExpect = false;
    while (!block.empty()) {
        // CR and LF each end a line, so a CRLF leaves an empty line that the check below skips.
        const size_t end = std::min(block.find_first_of("\r\n"), block.size());
        std::string line(block.substr(0, end));
        block.remove_prefix(std::min(end + 1, block.size()));
        if (line.empty()) continue;
        // Any line starting with "expect:" in any letter case counts, and it keeps the default
        // "Expect:" from being added.
        namesExpect = namesExpect || StartsWithIgnoringCase(line, "expect:");
        const std::optional<std::string_view> name = NameOfLine(line);
        // Only the bytes after the colon are checked: "X-Empty: \t" becomes "X-Empty;".
        if (name && line.find_first_not_of(kBlanks, name->size() + 1) == std::string::npos)
            line = std::string(*name) + ";";
        lines.push_back(std::move(line));
    }
    if (!namesExpect) lines.emplace_back("Expect:");
    return lines;
}
