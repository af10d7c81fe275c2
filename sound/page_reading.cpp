#include "sound/page_reading.h"

#include <array>
#include <optional>
#include <utility>

#include "sound/fields.h"
#include "text/between.h"
#include "text/text.h"
#include "text/utf8.h"

namespace {

struct NamedReference {
    std::string_view name;
    char character;
};
constexpr std::array<NamedReference, 5> kNamedReferences{
    {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}}};

// The code point of a numeric reference at the start of `text` ("&#" then
// decimal digits, or "&#x" and hex digits, then ";") and its length.
std::optional<std::pair<char32_t, size_t>> NumericReference(std::string_view text) {
    if (!text.starts_with("&#")) return std::nullopt;
    const bool hex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    size_t i = hex ? 3 : 2;
    const size_t firstDigit = i;
    char32_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
    }
    if (i == firstDigit || i >= text.size() || text[i] != ';') return std::nullopt;
    return std::pair{value == 0 ? kReplacementCharacter : value, i + 1};
}

// The bytes between the first start marker and the first end marker after
// it, found byte by byte; empty when either is missing. In UTF-8 an ASCII
// marker can only match at a character boundary.
std::string_view BytesBetween(std::string_view page, std::string_view startMarker, std::string_view endMarker) {
    const size_t start = page.find(startMarker);
    if (start == std::string_view::npos) return {};
    const size_t valueStart = start + startMarker.size();
    const size_t end = page.find(endMarker, valueStart);
    if (end == std::string_view::npos) return {};
    return page.substr(valueStart, end - valueStart);
}

// The window's scan pairs every byte from 0x80 on with the next, which
// reads code page 936 correctly; the name, the one field the window scans
// in that code page, is read here in UTF-8 and so found byte by byte.
std::string Field(const Text& page, const SoundFieldRow& row) {
    if (row.searchedInAnsi) return DecodeCharacterReferences(BytesBetween(page.View(), row.startMarker, row.endMarker));
    return DecodeCharacterReferences(TakeBetween(page, Text(row.startMarker), Text(row.endMarker)).View());
}

}  // namespace

std::string DecodeCharacterReferences(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    while (!text.empty()) {
        const size_t amp = text.find('&');
        decoded.append(text.substr(0, amp));
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp);
        size_t taken = 0;
        for (const NamedReference& reference : kNamedReferences) {
            if (text.starts_with(reference.name)) {
                decoded += reference.character;
                taken = reference.name.size();
                break;
            }
        }
        if (taken == 0) {
            if (const auto numeric = NumericReference(text)) {
                AppendUtf8(decoded, numeric->first);
                taken = numeric->second;
            }
        }
        if (taken == 0) {
            decoded += '&';
            taken = 1;
        }
        text.remove_prefix(taken);
    }
    return decoded;
}

PageSound SoundOfPage(const Text& page) {
    const auto table = SoundFieldTable();
    return {.link = Field(page, table[0]),
            .duration = Field(page, table[1]),
            .cover = Field(page, table[2]),
            .name = Field(page, table[3])};
}
