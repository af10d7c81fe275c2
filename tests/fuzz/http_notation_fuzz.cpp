// The HTTP layer's notation rules on any caller's text: what reaches libcurl
// is well-formed whatever the caller wrote.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/http_notation.h"
#include "tests/fuzz/contract.h"

namespace {

// Visible ASCII only: space (0x20), DEL (0x7F) and every byte outside that range are excluded.
bool IsPrintable(unsigned char c) { return c > 0x20 && c < 0x7F; }

// The prefix is compared case-blind, byte by byte; the casts to unsigned char keep tolower defined
// for bytes above 0x7F.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// The input is read as a proxy list: the proxy picked for each scheme must be written in it and be
// a single entry, holding no separator.
void CheckProxyLists(std::string_view list) {
    for (const std::string_view scheme : {"http", "https"}) {
        const std::string proxy = ProxyFor(list, scheme);
        Require(list.find(proxy) != list.npos, "a proxy is written in the list");
        Require(proxy.find_first_of("; ") == proxy.npos, "a proxy is one entry of the list");
    }
    // The bypass list keeps the input's length and holds no ; or space, so each separator is
    // replaced one for one.
    const std::string hosts = NoProxyList(list);
    Require(hosts.size() == list.size() && hosts.find_first_of("; ") == hosts.npos,
            "a bypass list keeps its hosts, separated by commas");
}

// Whatever the object name, the target must begin with /, stay printable ASCII and drop any
// fragment.
void CheckRequestTarget(std::string_view objectName) {
    const std::string target = RequestTarget(objectName);
    Require(target.starts_with('/'), "a request target starts with /");
    Require(std::all_of(target.begin(), target.end(), IsPrintable), "a request target is printable ASCII");
    Require(target.find('#') == target.npos, "a fragment is not sent");
}

// Only text that IsHostName accepts is checked; a leading [ marks an IPv6 literal, possibly with a
// zone.
void CheckHostName(std::string_view host) {
    if (!IsHostName(host)) return;
    Require(std::all_of(host.begin(), host.end(), IsPrintable), "a host name is printable ASCII");
    if (!host.starts_with('[')) return;
    Require(host.ends_with(']') && std::count(host.begin(), host.end(), '[') == 1 &&
                std::count(host.begin(), host.end(), ']') == 1,
            "a host in brackets is one bracketed address");
    Require(host.find_first_of("/?#@\\") == host.npos, "a host in brackets holds no address delimiter");
    // Letters beyond the hex digits, - and _ are allowed for the zone name after %.
    Require(
        host.find_first_not_of("[]:.%0123456789abcdefABCDEF-_ghijklmnopqrstuvwxyzGHIJKLMNOPQRSTUVWXYZ") == host.npos,
        "a host in brackets is an IPv6 address and a zone");
}

void CheckHeaderLines(std::string_view block) {
    const std::vector<std::string> lines = RequestHeaderLines(block);
    // Records whether any line names Expect, in either the Name: or the Name; form.
    bool namesExpect = false;
    for (const std::string& line : lines) {
        Require(!line.empty() && line.find_first_of("\r\n") == line.npos, "a header line is one non-empty line");
        // "Expect:" alone is ours, which tells libcurl to send no Expect.
        const size_t colon = line.find(':');
        // A line with a colon must carry a non-blank value, except the bare Expect: line; an empty
        // value must use the Name; form instead.
        Require(line == "Expect:" || colon == line.npos || line.find_first_not_of(" \t\v\f", colon + 1) != line.npos,
                "an empty value is sent as Name;, which libcurl keeps");
        namesExpect = namesExpect || StartsWithIgnoringCase(line, "expect:") || StartsWithIgnoringCase(line, "expect;");
    }
    Require(namesExpect, "every request names Expect, the caller's or our empty one");
    // WithoutLineBreaks on the whole input must strip every CR and LF.
    Require(WithoutLineBreaks(block).find_first_of("\r\n") == std::string::npos, "a value loses its line breaks");
}

}  // namespace

// The one input goes to all four checks, each reading it as a different kind of caller text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckProxyLists(text);
    CheckRequestTarget(text);
    CheckHostName(text);
    CheckHeaderLines(text);
    return 0;
}
