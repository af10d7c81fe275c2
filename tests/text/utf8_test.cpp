// UTF-8 as the program writes it: well-formed whatever it is given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/utf8.h"

namespace {

struct Conversion {
    std::string in;
    std::string out;
};

TEST(Utf8, IllFormedSequencesBecomeReplacementCharacters) {
    for (const auto& [in, out] : std::vector<Conversion>{
             {"plain 中文", "plain 中文"},
             {"a\xFF"
              "b",
              "a\uFFFD"
              "b"},
             {"\xE4\xB8", "\uFFFD"},                            // cut short: one for the valid prefix
             {"\xC0\xAF", "\uFFFD\uFFFD"},                      // overlong
             {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},            // surrogate
             {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
             {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
         })
        EXPECT_EQ(ValidUtf8(in), out);
    EXPECT_EQ(Utf8Prefix("中文", 5), "中");
    EXPECT_EQ(Utf8Prefix("中文", 6), "中文");
}

TEST(Utf8, ForTerminalShowsEveryControlAndDirectionMarkAsReplacement) {
    for (const auto& [in, out] : std::vector<Conversion>{
             {"plain 中文 \u00A0\u2029\u2065\u206A", "plain 中文 \u00A0\u2029\u2065\u206A"},  // their neighbours stay
             {"a\x1b[2J\x07"
              "b\x7f",
              "a\uFFFD[2J\uFFFD"
              "b\uFFFD"},                                                 // C0 and DEL
             {"\u0080\u009b31m\u009f", "\uFFFD\uFFFD31m\uFFFD"},          // C1
             {"\u202A\u202E\u2066\u2069x", "\uFFFD\uFFFD\uFFFD\uFFFDx"},  // bidirectional formatting
             {"\xC2\x9B", "\uFFFD"},                                      // C1 as raw bytes
             {"\xFF\n", "\uFFFD\uFFFD"},
         })
        EXPECT_EQ(ForTerminal(in), out) << in;
}

}  // namespace
