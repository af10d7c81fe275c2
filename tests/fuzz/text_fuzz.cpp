// The text toolkit on any bytes: results stay within their input, and each
// operation does what its header says at the edges.
#include <algorithm>

#include "tests/fuzz/contract.h"
#include "text/between.h"
#include "text/codepage.h"
#include "text/text.h"
#include "text/transforms.h"

namespace {

bool Inside(const Text& part, const Text& whole) { return whole.View().find(part.View()) != std::string_view::npos; }

void CheckSplit(const Text& text, const Text& separator) {
    const TextArray pieces = SplitText(text, separator);
    std::string joined;
    for (int32_t i = 1; i <= pieces.Count(); ++i) {
        Require(Inside(pieces[i], text), "a piece is part of the text");
        joined += (i > 1 ? std::string(separator.View()) : "") + std::string(pieces[i].View());
    }
    // Only a trailing separator is not given back.
    Require(joined == text.View() || joined + std::string(separator.View()) == text.View(),
            "the pieces joined by the separator give back the text");
}

void CheckTrim(const Text& text) {
    const Text trimmed = TrimBothEnds(text);
    Require(Inside(trimmed, text), "a trimmed text is part of the text");
    Require(!trimmed.View().starts_with(' ') && !trimmed.View().starts_with("\xA1\xA1"),
            "a trimmed text starts with no space");
}

void CheckBetween(const Text& text, const Text& start, const Text& end, bool caseInsensitive) {
    const Text between = TakeBetween(text, start, end, std::nullopt, caseInsensitive);
    Require(Inside(between, text), "what lies between the markers is part of the text");
    const bool quoteMarker = start.View().find("#\xD2\xFD\xBA\xC5") != std::string_view::npos ||
                             end.View().find("#\xD2\xFD\xBA\xC5") != std::string_view::npos;
    if (between.Length() > 0 && !caseInsensitive && !quoteMarker)
        Require(Inside(Text(ConcatText(start, between, end)), text), "the markers stand around what lies between");
}

void CheckFind(const Text& text, const Text& sought) {
    const int32_t at = FindText(text, sought);
    Require(at == -1 || (at >= 1 && at - 1 + sought.Length() <= text.Length() &&
                         text.View().substr(size_t(at - 1), size_t(sought.Length())) == sought.View()),
            "a text is found where its bytes are");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [textPart, firstPart, secondPart] = InputParts<3>(data, size);
    const Text text(textPart), first(firstPart), second(secondPart);

    CheckSplit(text, first);
    CheckTrim(text);
    CheckBetween(text, first, second, false);
    CheckBetween(text, first, second, true);
    CheckFind(text, first);

    // Each byte tested in turn: clang 19 at -O1 and above builds
    // find_first_of over a literal holding a byte above 0x7F into a search
    // that misses that byte.
    const bool digits = std::ranges::any_of(textPart, [](char c) { return (c >= '0' && c <= '9') || c == '\xA3'; });
    Require(digits || TextToInt(text) == 0, "a text without digits reads as 0");

    // Every character takes at most as many bytes in code page 936 as in
    // UTF-8, and each ill-formed sequence becomes one "?".
    Require(Utf8ToAnsi(text).Length() <= text.Length(), "code page 936 is no longer than UTF-8");
    return 0;
}
