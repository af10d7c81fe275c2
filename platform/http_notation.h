// The HTTP layer's notation rules: how what its callers write (proxy and
// bypass lists, object names, header lines, host names) becomes what the
// layer hands libcurl. Pure functions over text, kept apart from the
// transfers so that each rule is tested directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The text without its CR and LF bytes: a value never carries a line break
// into the request.
std::string WithoutLineBreaks(std::string_view text);

// The proxy for one scheme from a list in the notation "server:port" (every
// scheme) or "scheme=server:port" (that scheme only), entries separated by
// blanks or ";". A scheme's own entry wins over a general one, the first of
// each kind counts; empty: none, a direct connection.
std::string ProxyFor(std::string_view list, std::string_view scheme);

// A bypass list (host names separated by blanks or ";") in libcurl's
// notation, separated by ",".
std::string NoProxyList(std::string_view bypassList);

// The object name as a request target: the fragment ("#" on) is not sent,
// the bytes that may not stand in a request line (controls, blanks, bytes
// from 0x7F on) are percent-escaped, and the target starts with "/".
std::string RequestTarget(std::string_view objectName);

// True when the text may stand as the host of an address: printable ASCII
// other than the blank, and, when it starts with "[", an IPv6 address in
// brackets (a zone after "%" of letters, digits, ".", "-", "_" allowed).
// A host name goes to the resolver only as such.
//   IsHostName("echo.example") && IsHostName("[::1]") && !IsHostName("[::/")
bool IsHostName(std::string_view text);

// The caller's header block as the lines handed to libcurl. A lone CR or LF
// ends a line too, so every byte sent stands in a header line of its own and
// the request stays well-formed; empty lines are left out. A line whose
// value is empty or only blanks (space, tab, vertical tab, form feed) becomes "Name;", libcurl's notation for a header
// sent with an empty value ("Name:" would drop it). Unless the block names
// Expect, "Expect:" comes last: libcurl would otherwise announce a larger
// body with "Expect: 100-continue".
std::vector<std::string> RequestHeaderLines(std::string_view block);
