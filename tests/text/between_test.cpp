// Cutting out the text between markers.
#include "text/between.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// As pairs of a lead byte and a second byte, the three bytes of kOneChinese leave the last one to
// pair with the '<' that follows, so a marker right after it is not found. The six bytes of
// kTwoChinese make three whole pairs, so the next byte starts a character.
const std::string kOneChinese = "\xE4\xB8\xAD";
const std::string kTwoChinese = "\xE4\xB8\xAD\xE6\x96\x87";

TEST(TakeBetween, CutsBetweenFirstStartAndNextEnd) {
    const struct {
        std::string text, start, end;
        // A 1-based byte position. When absent, the search starts at the first byte. On
        // "x<a>1</a><a>2</a>", 2 still finds the first "<a>", while 3 skips on to the second one.
        Position from;
        bool caseInsensitive;
        std::string expected;
    } cases[] = {
        {"x<a>1</a><a>2</a>", "<a>", "</a>", {}, false, "1"},
        {"x<a>1</a><a>2</a>", "<a>", "</a>", 2, false, "1"},
        {"x<a>1</a><a>2</a>", "<a>", "</a>", 3, false, "2"},
        {"<a>1", "<a>", "</a>", {}, false, ""},
        {"1</a>", "<a>", "</a>", {}, false, ""},
        {"<a></a>", "<a>", "</a>", {}, false, ""},
        {"<a>x", "<a>", "<a>", {}, false, ""},
        {"<a>x<a>", "<a>", "<a>", {}, false, "x"},
        {"a=\"v\"", "a=#\xD2\xFD\xBA\xC5", "#\xD2\xFD\xBA\xC5", {}, false, "v"},
        {"<A>1</A>", "<a>", "</a>", {}, false, ""},
        {"<A>1</A>", "<a>", "</a>", {}, true, "1"},
        {kOneChinese + "<a>1</a>", "<a>", "</a>", {}, false, ""},
        {kTwoChinese + "<a>1</a>", "<a>", "</a>", {}, false, "1"},
        {"", "<a>", "</a>", {}, false, ""},
    };
    // When the start and end markers are the same, the end is sought only after the start marker,
    // so "<a>x" with no second "<a>" gives nothing.
    for (const auto& c : cases) {
        EXPECT_EQ(TakeBetween(Text(c.text), Text(c.start), Text(c.end), c.from, c.caseInsensitive).View(), c.expected)
            << c.text;
    }
}

// A missing marker or absent text gives a present empty text. Markers that touch, with nothing
// between them, give an absent one.
TEST(TakeBetween, MissingMarkerIsPresentEmptyAdjacentIsAbsent) {
    EXPECT_FALSE(TakeBetween("abc", "<a>", "</a>").IsAbsent());
    EXPECT_TRUE(TakeBetween("<a></a>", "<a>", "</a>").IsAbsent());
    EXPECT_FALSE(TakeBetween(Text(), "<a>", "</a>").IsAbsent());
}

}  // namespace
