// Reading a response's head: status, numbers, ranges.
#include <gtest/gtest.h>

#include <string>

#include "web/response_head.h"

namespace {

// Header names match in any letter case, a head of spaces gives status 0, a number with trailing
// junk gives nullopt, and RangeLength is the total after the slash.
TEST(ResponseHeaders, GiveStatusLengthAndRange) {
    const std::string headers =
        "HTTP/1.1 206 Partial Content\r\ncontent-LENGTH: 200\r\nContent-Range: bytes 100-299/300\r\n";
    EXPECT_EQ(ResponseStatus(headers), 206);
    EXPECT_EQ(HeaderNumber(headers, "Content-Length"), 200);
    EXPECT_EQ(RangeStart(headers), 100);
    EXPECT_EQ(ResponseStatus(std::string(5000, ' ')), 0);
    EXPECT_EQ(HeaderNumber("HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n", "content-length"), std::nullopt);
    EXPECT_EQ(RangeLength(headers), 300);
    EXPECT_EQ(RangeStart("HTTP/1.1 416 No\r\nContent-Range: bytes */300\r\n"), std::nullopt);
    // The total is known even when the range itself is "*".
    EXPECT_EQ(RangeLength("HTTP/1.1 416 No\r\nContent-Range: bytes */300\r\n"), 300);
    // A total of "*" gives no length.
    EXPECT_EQ(RangeLength("HTTP/1.1 206 OK\r\nContent-Range: bytes 0-1/*\r\n"), std::nullopt);
}

TEST(ResponseHeaders, ContentRangeReadsOnlyWhatItSays) {
    const auto range = [](std::string_view value) {
        return ReadContentRange("HTTP/1.1 206 x\r\nContent-Range: " + std::string(value) + "\r\n");
    };
    // first, last and total come straight from the "FIRST-LAST/TOTAL" form.
    const std::optional<ContentRange> part = range("bytes 100-299/300");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->first, 100);
    EXPECT_EQ(part->last, 299);
    EXPECT_EQ(part->total, 300);
    EXPECT_EQ(range("bytes 0-1/*")->total, std::nullopt);
    EXPECT_EQ(range("bytes */300")->first, std::nullopt);
    // Signs are not digits, and a range whose length LAST + 1 would not fit
    // 63 bits makes no total to download towards.
    for (const char* malformed :
         {"bytes 5-4/300", "bytes 0-300/300", "bytes 1-2", "bytes x-2/3", "bytes 0-1/99999999999999999999999",
          "bytes */*", "items 0-1/2", "bytes 0-1/2x", "bytes -0", "bytes -0/5", "bytes 0--0/10", "bytes */-0",
          "bytes +1-2/3", "bytes 5-9223372036854775807/*", "bytes 0-9223372036854775807/*"})
        EXPECT_EQ(range(malformed), std::nullopt) << malformed;
    // A head with no Content-Range line yields nothing.
    EXPECT_EQ(ReadContentRange("HTTP/1.1 200 OK\r\n"), std::nullopt);
}

TEST(ResponseHeaders, StatusIsThreeDigitsOnTheStatusLine) {
    const struct {
        const char* head;
        int status;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\n", 200},
        {"HTTP/1.1 404\r\n", 404},
        {"HTTP/2 204", 204},
        {"HTTP/\r\n 2", 0},  // the code must stand on the status line
        {"HTTP/1.1\r\nX: 1 200\r\n", 0},
        {"HTTP/1.1 20\r\n", 0},
        {"HTTP/1.1 2000 x\r\n", 0},
        {"HTTP/1.1 -20 x\r\n", 0},
        {"HTTP/1.1 006 Partial\r\n", 0},  // no status class 0, which a download took for success
        {"HTTP/1.1 +20 x\r\n", 0},
        {"http/1.1 200 OK\r\n", 0},
    };
    // The code must be three digits after the version and a space on the first line; anything
    // else, a code starting with 0 or a lower-case "http" gives 0.
    for (const auto& test : cases) EXPECT_EQ(ResponseStatus(test.head), test.status) << test.head;
}

}  // namespace
