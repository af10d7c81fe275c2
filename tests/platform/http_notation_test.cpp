// The HTTP layer's notation rules, read directly: what the caller writes
// and what libcurl is handed.
#include "platform/http_notation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(HttpNotation, ProxyForAScheme) {
    struct Case {
        const char* list;
        const char* scheme;
        const char* proxy;
    };
    const Case cases[] = {
        {"p:8080", "http", "p:8080"},
        {"p:8080", "https", "p:8080"},
        {"http=p:1", "http", "p:1"},
        {"http=p:1", "https", ""},
        {"https=s:2 http=p:1", "http", "p:1"},
        {"ftp=f:1;g:2", "http", "g:2"},
        // A scheme's own entry wins over a general one, wherever it stands.
        {"g:1; http=p:1", "http", "p:1"},
        {"http=p:1 g:1", "http", "p:1"},
        // The first of each kind counts.
        {"g:1 g:2", "http", "g:1"},
        {"http=p:1;http=p:2", "http", "p:1"},
        // Blanks and ";" in any run separate entries; a server without a
        // port stays as written.
        {";; http=p  ;", "http", "p"},
        {"", "http", ""},
        // Scheme names are compared as written.
        {"HTTP=p:1", "http", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(ProxyFor(c.list, c.scheme), c.proxy) << c.list << " for " << c.scheme;
}

TEST(HttpNotation, NoProxyListSeparatesHostsByCommas) {
    EXPECT_EQ(NoProxyList("localhost;127.0.0.1"), "localhost,127.0.0.1");
    EXPECT_EQ(NoProxyList("a b;c"), "a,b,c");
    EXPECT_EQ(NoProxyList(""), "");
}

TEST(HttpNotation, RequestTargets) {
    const std::pair<std::string, std::string> cases[] = {
        {"/sound/1", "/sound/1"},
        {"sound/1", "/sound/1"},
        {"", "/"},
        {"#top", "/"},
        {"/a b#frag", "/a%20b"},
        // Dot segments are sent as written.
        {"/../a/./b", "/../a/./b"},
        {"/q?x=1 2&y", "/q?x=1%202&y"},
        {std::string("/\x01\t\x7f\xe4\xb8\xad", 7), "/%01%09%7f%e4%b8%ad"},
        {"/%41", "/%41"},
    };
    for (const auto& [objectName, target] : cases) EXPECT_EQ(RequestTarget(objectName), target) << objectName;
}

TEST(HttpNotation, HostNames) {
    for (const std::string host : {"echo.example", "127.0.0.1", "[::1]", "[fe80::1%25eth0]", "[::ffff:1.2.3.4]"})
        EXPECT_TRUE(IsHostName(host)) << host;
    // Brackets hold an IPv6 address and nothing else.
    for (const std::string host : {"a b", "a\tb", "a\x7f", "\xe4\xb8\xad.example", "[::|", "[::/", "[::/]", "[::1",
                                   "[]", "[echo.example]", "[::1]x", "[::1%]", "[::1%a/b]"})
        EXPECT_FALSE(IsHostName(host)) << host;
}

TEST(HttpNotation, RequestHeaderLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        std::string block;
        Lines lines;
    };
    const Case cases[] = {
        {"", {"Expect:"}},
        {"X-A: 1\r\nX-B: 2", {"X-A: 1", "X-B: 2", "Expect:"}},
        // A lone CR or LF ends a line; empty lines are left out.
        {"X-A: 1\nX-B: 2\rX-C: 3\r\n\r\n\n", {"X-A: 1", "X-B: 2", "X-C: 3", "Expect:"}},
        // Empty values are sent as such, not dropped.
        {"X-Empty:\r\nX-Spaces:   ", {"X-Empty;", "X-Spaces;", "Expect:"}},
        {"X-Tab:\t\r\nX-Blanks: \t\v\f ", {"X-Tab;", "X-Blanks;", "Expect:"}},
        {"NoColon", {"NoColon", "Expect:"}},
        // A caller's own Expect line, in any letter case, replaces ours.
        {"expect: 100-continue", {"expect: 100-continue"}},
        {"EXPECT:", {"EXPECT;"}},
    };
    for (const Case& c : cases) EXPECT_EQ(RequestHeaderLines(c.block), c.lines) << c.block;
}

TEST(HttpNotation, ValuesLoseTheirLineBreaks) {
    EXPECT_EQ(WithoutLineBreaks("Agent\r\nX-Agent: injected"), "AgentX-Agent: injected");
    EXPECT_EQ(WithoutLineBreaks("\n\r"), "");
    EXPECT_EQ(WithoutLineBreaks("plain"), "plain");
}

}  // namespace
