// The fast searches against a plain, byte-by-byte walk of the character scan
// on many random texts: lead bytes, second bytes that look like ASCII, lone
// lead bytes at the end, letters in both cases.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/text.h"
#include "text/transforms.h"

namespace {

// Any byte of 0x80 or above counts as a lead byte, and it takes the byte after it as its second
// byte.
bool Lead(char c) { return static_cast<unsigned char>(c) >= 0x80; }
// Only ASCII capitals fold, so bytes of 0x80 or above never change.
char Fold(char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

// Folding applies to every byte compared, second bytes included. The caller must leave at least
// sought.size() bytes after at; Walk checks this before each call.
bool MatchesAt(const std::string& text, size_t at, const std::string& sought, bool fold) {
    for (size_t k = 0; k < sought.size(); ++k) {
        const char a = text[at + k], b = sought[k];
        if (fold ? Fold(a) != Fold(b) : a != b) return false;
    }
    return true;
}

// Every candidate the scan tests over text[from, end), in order.
template <typename Visit>
void Walk(const std::string& text, size_t from, size_t end, const std::string& sought, bool fold, Visit visit) {
    // Candidates are only character starts: the walk steps two bytes over a lead byte and one byte
    // over any other. It stops once fewer bytes remain than sought holds.
    for (size_t i = from; i < end && end - i >= sought.size(); i += Lead(text[i]) ? 2 : 1) {
        if (MatchesAt(text, i, sought, fold) && !visit(i)) return;
        // A lone lead byte at the very end is still tested as a candidate, and then it ends the
        // walk.
        if (Lead(text[i]) && i + 1 == text.size()) return;
    }
}

int32_t ReferenceFind(const std::string& text, const std::string& sought, int32_t start, bool fold) {
    // start is 1-based. Anything of 1 or less searches from byte 0, so -3 gives 0 and 5 gives byte
    // 4. Walk begins at that byte even when it is the second byte of a pair.
    const size_t from = size_t(std::max(start - 1, 0));
    if (from >= text.size()) return -1;
    // An empty sought text gives 1 whenever the start lies inside the text.
    if (sought.empty()) return 1;
    int32_t found = -1;
    Walk(text, from, text.size(), sought, fold, [&](size_t i) {
        found = int32_t(i + 1);
        return false;
    });
    return found;
}

// Here the visitor returns true, so the walk goes on and found ends as the last match. Overlapping
// candidates count.
int32_t ReferenceFindReverse(const std::string& text, const std::string& sought, bool fold) {
    if (text.empty()) return -1;
    if (sought.empty()) return 1;
    int32_t found = -1;
    Walk(text, 0, text.size(), sought, fold, [&](size_t i) {
        found = int32_t(i + 1);
        return true;
    });
    return found;
}

// Matching is exact here. After a match the walk resumes past it without rescanning. Otherwise one
// character is copied, a pair unless its lead byte is the last byte.
std::string ReferenceReplace(const std::string& text, const std::string& sub, const std::string& with) {
    std::string out;
    size_t i = 0;
    while (i < text.size() && text.size() - i >= sub.size()) {
        if (MatchesAt(text, i, sub, false)) {
            out += with;
            i += sub.size();
            continue;
        }
        const size_t step = Lead(text[i]) && i + 1 < text.size() ? 2 : 1;
        out += text.substr(i, step);
        i += step;
    }
    // Copies the tail that is too short to hold sub. std::min keeps substr inside the text.
    return out + text.substr(std::min(i, text.size()));
}

std::string Random(std::mt19937& random, size_t maxLength) {
    // Three of these bytes are 0x80 or above and act as lead bytes. The ASCII ones turn up both as
    // characters and as second bytes, in both cases.
    static const char kAlphabet[] = {'a', 'A', 'b', ';', '\x40', '\x81', '\xB0', '\xA1'};
    std::string text(random() % (maxLength + 1), 'a');
    for (char& c : text) c = kAlphabet[random() % sizeof kAlphabet];
    return text;
}

TEST(CharacterScan, FastSearchesAgreeWithPlainWalk) {
    // A fixed seed makes every failing round repeatable.
    std::mt19937 random(20261211);
    for (int round = 0; round < 100000; ++round) {
        const std::string text = Random(random, 24);
        const std::string sought = Random(random, 3);
        // Starts from -3 to 26, against texts of at most 24 bytes, cover negative, zero and
        // past-end starts.
        const int32_t start = int32_t(random() % 30) - 3;
        const bool fold = random() % 2 == 0;
        ASSERT_EQ(FindText(text, sought, start, fold), ReferenceFind(text, sought, start, fold))
            << testing::PrintToString(text) << " " << testing::PrintToString(sought) << " " << start;
        ASSERT_EQ(FindTextReverse(text, sought, {}, fold), ReferenceFindReverse(text, sought, fold))
            << testing::PrintToString(text) << " " << testing::PrintToString(sought);
        if (sought.size() >= 2) {
            ASSERT_EQ(std::string(ReplaceSubtext(text, sought, "#", {}, {}, true).View()),
                      ReferenceReplace(text, sought, "#"))
                << testing::PrintToString(text) << " " << testing::PrintToString(sought);
        }
    }
}

TEST(CharacterScan, MatchesAcrossTheStretchesSearchedAtOnce) {
    // Large texts are searched a quarter megabyte at a time.
    for (size_t before = (1u << 18) - 4; before <= (1u << 18) + 1; ++before) {
        const std::string text = std::string(before, 'x') + "<a>";
        ASSERT_EQ(FindText(text, "<a>"), int32_t(before + 1)) << before;
        const std::string leads = std::string(before, '\xB0') + "<a>";
        // An even run of 0xB0 forms whole pairs, so "<" starts a character. In an odd run the last
        // 0xB0 takes the "<" as its second byte.
        ASSERT_EQ(FindText(leads, "<a>"), before % 2 == 0 ? int32_t(before + 1) : -1) << before;
    }
}

TEST(CharacterScan, HundredMegabyteTextOfLeadBytes) {
    std::string text(100u << 20, '\xB0');
    text += "<a>1</a>";
    const Text big(text);
    // 100 MiB is an even count, so all the 0xB0 bytes pair up. "<a>" begins at 0-based byte 100
    // MiB, which is 1-based size-7.
    EXPECT_EQ(FindText(big, "<a>"), int32_t(text.size()) - 7);
    EXPECT_EQ(FindText(big, "\xB0<"), -1);
    // The last pair starts two bytes before the tail, at 1-based size-9.
    EXPECT_EQ(FindTextReverse(big, "\xB0\xB0"), int32_t(text.size()) - 9);
    // The text ends with the separator, and a trailing empty piece adds no element, so only one
    // remains.
    EXPECT_EQ(SplitText(big, "</a>").Count(), 1);
    // Each of the 50 MiB pairs becomes one "x", and the 8 tail bytes stay.
    EXPECT_EQ(TextLength(ReplaceSubtext(big, "\xB0\xB0", "x", {}, {}, true)), int32_t((100u << 20) / 2 + 8));
}

}  // namespace
