// The command line's text forms: JSON strings, file names and the progress
// line.
#include <gtest/gtest.h>

#include "cli/file_names.h"
#include "cli/json.h"
#include "cli/progress.h"

namespace {

// An input and the output it should give; here an address and the extension expected from it.
struct Conversion {
    std::string in;
    std::string out;
};

TEST(Json, EscapesWhatJsonRequires) {
    EXPECT_EQ(JsonString(std::string("q\"b\\\n\t\x01\x1f\x7f\0z", 11)), R"("q\"b\\\n\t\u0001\u001f)"
                                                                        "\x7f"
                                                                        R"(\u0000z")");
    // A byte that is not UTF-8, here 0xFF, comes out as U+FFFD.
    EXPECT_EQ(JsonObject({{"address", "a"}, {"error", "\xFF"}}), "{\"address\":\"a\",\"error\":\"\uFFFD\"}");
    // Booleans are written bare; the string "true" stays quoted.
    EXPECT_EQ(JsonObject({{"file", "true"}, {"tagged", true}, {"kept", false}}),
              R"({"file":"true","tagged":true,"kept":false})");
    // C1 controls and bidirectional formatting, which a terminal showing the line would act on.
    EXPECT_EQ(JsonString("a\u0085\u009b\u202Eb\u2069\u00A0"), R"("a\u0085\u009b\u202eb\u2069)"
                                                              "\u00A0\"");
}

// A raw name, the page address used when the name leaves nothing, the extension, and the file name
// expected.
struct NameCase {
    std::string name;
    std::string page;
    std::string extension;
    std::string expected;
};

TEST(FileNames, AreSafeAndFitTheFileSystem) {
    const std::string page = "http://echo.example/sound/3638?from=list";
    // Despite its name, this holds 100 three-byte characters, so 300 bytes. It is cut to 82 whole
    // characters, 246 bytes, before ".mp3".
    std::string chinese300;
    for (int i = 0; i < 100; ++i) chinese300 += "声";
    std::string chinese82;
    for (int i = 0; i < 82; ++i) chinese82 += "声";
    // Slashes and control bytes become underscores, and surrounding spaces and dashes go. A name
    // of ".", ".." or nothing falls back to the page path's last segment, here "3638" without its
    // query, and to "sound" when the path has none.
    for (const auto& [name, pageAddress, extension, expected] : std::vector<NameCase>{
             {"夏日的风", page, ".mp3", "夏日的风.mp3"},
             {"../../x", page, ".mp3", "_.._x.mp3"},
             {"a/b", page, ".mp3", "a_b.mp3"},
             {std::string("a\0b\x01\x7f", 5), page, ".mp3", "a_b__.mp3"},
             {" -rf ", page, ".mp3", "rf.mp3"},
             {".", page, ".mp3", "3638.mp3"},
             {"..", page, ".mp3", "3638.mp3"},
             {"", page, ".jpg", "3638.jpg"},
             {"", "http://echo.example/", ".mp3", "sound.mp3"},
             {"", "http://echo.example/a/..", ".mp3", "sound.mp3"},
             {"\xFF", page, ".mp3", "\uFFFD.mp3"},
             {chinese300, page, ".mp3", chinese82 + ".mp3"},
         }) {
        const std::string safe = SafeFileName(name, pageAddress, extension);
        EXPECT_EQ(safe, expected);
        // Each name leaves room for the .part suffix of a file still being fetched.
        EXPECT_LE(safe.size() + kPartSuffix.size(), kMaxFileNameBytes);
    }
}

TEST(FileNames, TakeTheExtensionOfTheLinksPath) {
    // Only the path's last segment counts, so the query, fragment and a dot in a directory are
    // ignored. An empty or overlong extension gives the fallback passed in.
    for (const auto& [address, expected] : std::vector<Conversion>{
             {"http://cdn.example/a/b.m4a?sig=x.y", ".m4a"},
             {"http://cdn.example/a/b.MP3#t=1", ".MP3"},
             {"http://cdn.example/a.b/c", ".mp3"},
             {"http://cdn.example/a/b.", ".mp3"},
             {"http://cdn.example/a/b.mp3%2F..%2F", ".mp3"},
             {"http://cdn.example.org", ".mp3"},
             {"http://cdn.example/x.verylongextension", ".mp3"},
         })
        EXPECT_EQ(ExtensionOf(address, ".mp3"), expected) << address;
}

// Choice 0 is the bare name, choice 1 adds the page's id, and later choices add " (n)". A page
// without an id goes straight to " (2)".
TEST(FileNames, LaterChoicesAddTheSoundsIdThenANumber) {
    const std::string page = "http://echo.example/sound/3638";
    EXPECT_EQ(CandidateFileName("雨", page, ".mp3", 0), "雨.mp3");
    EXPECT_EQ(CandidateFileName("雨", page, ".mp3", 1), "雨 [3638].mp3");
    EXPECT_EQ(CandidateFileName("雨", page, ".mp3", 2), "雨 [3638] (2).mp3");
    EXPECT_EQ(CandidateFileName("雨", "http://echo.example/", ".mp3", 1), "雨 (2).mp3");
    // However long the name, every choice fits with its .part suffix.
    const std::string longest = CandidateFileName(std::string(400, 'x'), page + std::string(300, '9'), ".mp3", 99);
    EXPECT_LE(longest.size() + kPartSuffix.size(), kMaxFileNameBytes);
    EXPECT_TRUE(longest.ends_with(" (99).mp3")) << longest;
}

TEST(ProgressLine, ShowsTimeLeftOnlyWhenItIsAnEstimate) {
    // About 100 B/s: 1000 bytes in the ten seconds since the start.
    const auto line = [](std::optional<int64_t> total) {
        return ProgressLine({.name = "雨.mp3",
                             .done = 1000,
                             .total = total,
                             .started = std::chrono::steady_clock::now() - std::chrono::seconds(10)},
                            false);
    };
    const std::string known = line(3000);
    // 1000 of 3000 bytes is 33%, and 3000 / 1024 shows as 2.93 KiB.
    EXPECT_TRUE(known.starts_with("\r雨.mp3  1000 B / 2.93 KiB  33%  ")) << known;
    EXPECT_TRUE(known.ends_with(" left\x1b[K")) << known;
    EXPECT_EQ(line(std::nullopt).find("left"), std::string::npos);
    // A length no server sends, 2^63 - 1 bytes, gives no time left.
    const std::string huge = line(INT64_MAX);
    // INT64_MAX / 2^40 is about 8388608 TiB, so 1000 bytes rounds to 0%, and the line ends at the
    // rate with no time left.
    EXPECT_TRUE(huge.starts_with("\r雨.mp3  1000 B / 8388608 TiB  0%  ")) << huge;
    EXPECT_TRUE(huge.ends_with("B/s\x1b[K")) << huge;
}

}  // namespace
