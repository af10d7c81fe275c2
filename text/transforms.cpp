/*
 * Implements splitting, trimming, lowering, number reading and byte helpers over text whose bytes
 * 0x80 and above start two-byte characters. These functions walk the text by characters, using the
 * scan helpers and the local tests for the two space forms and for a dangling lead byte. Each
 * result is built from a view or a std::string through FromBytesUnchecked or FromView, and an
 * empty view there leaves the value absent, so every empty result is the absent value.
 */
#include "text/transforms.h"

#include <cstring>
#include <string>

#include "text/scan.h"

namespace {

// Marks the first byte of a two-byte character in the character walk used by every function below.
bool IsLead(unsigned char byte) { return byte >= 0x80; }

// The length of the space character at `offset`, or 0.
size_t SpaceAt(std::string_view text, size_t offset) {
    // The full-width space A1 A1 is matched only when a second byte exists.
    if (text[offset] == ' ') return 1;
    if (offset + 1 < text.size() && static_cast<unsigned char>(text[offset]) == 0xA1 &&
        static_cast<unsigned char>(text[offset + 1]) == 0xA1)
        return 2;
    return 0;
}

// True only for the last byte, when it is a lead byte with no partner.
bool LoneLeadAt(std::string_view text, size_t offset) {
    return offset + 1 == text.size() && IsLead(static_cast<unsigned char>(text[offset]));
}

Text FromString(const std::string& bytes) { return Text::FromBytesUnchecked(bytes); }

}  // namespace

TextArray SplitText(const Text& text, const Text& separator) {
    TextArray pieces;
    const std::string_view view = text.View();
    // An empty text gives no element at all, not one empty element.
    if (view.empty()) return pieces;
    // An empty separator cannot be searched for, so the whole text is the one element.
    if (separator.Length() == 0) {
        pieces.Append(Text::FromBytesUnchecked(view));
        return pieces;
    }
    const std::string_view sought = separator.View();
    size_t position = 0;
    for (;;) {
        // Hits count only where the character scan puts a boundary, so a separator byte that is
        // the second byte of a pair does not split.
        const size_t hit = FindAtBoundary(view, position, view.size(), sought);
        if (hit == kNoMatch) break;
        pieces.Append(Text::FromBytesUnchecked(view.substr(position, hit - position)));
        // Skipping the separator makes two adjacent ones give an empty piece: in "a;;b" the second
        // hit is at the new position itself.
        position = hit + sought.size();
    }
    // A piece is added only if bytes remain, so "a;b;" gives just a and b.
    if (position < view.size()) pieces.Append(Text::FromBytesUnchecked(view.substr(position)));
    return pieces;
}

Text TrimBothEnds(const Text& text) {
    const std::string_view view = text.View();
    // Leading spaces are skipped one or two bytes at a time.
    size_t begin = 0;
    while (begin < view.size()) {
        const size_t space = SpaceAt(view, begin);
        if (space == 0) break;
        begin += space;
    }
    // Walk by characters, remembering where the trailing run of spaces began.
    size_t end = begin;
    // kNoMatch means no run of spaces is open at the current end.
    size_t trailingSpaces = kNoMatch;
    for (size_t i = begin; i < view.size();) {
        // A dangling lead byte ends the text there, and the open run is dropped, so "ab  \xA1"
        // keeps its two spaces.
        if (LoneLeadAt(view, i)) {
            end = i;
            trailingSpaces = kNoMatch;
            break;
        }
        // The first space of a run records where it began, and any other character closes the run.
        if (SpaceAt(view, i) != 0) {
            if (trailingSpaces == kNoMatch) trailingSpaces = i;
        } else {
            trailingSpaces = kNoMatch;
        }
        // The end moves past whole characters, so a trimmed result never splits a pair.
        i = NextCharacter(view, i);
        end = i;
    }
    // The result is cut back to where the last run of spaces began.
    if (trailingSpaces != kNoMatch) end = trailingSpaces;
    return Text::FromBytesUnchecked(view.substr(begin, end > begin ? end - begin : 0));
}

Text RemoveAllSpaces(const Text& text) {
    const std::string_view view = text.View();
    std::string kept;
    kept.reserve(view.size());
    for (size_t i = 0; i < view.size();) {
        // A dangling lead byte at the end is dropped with nothing after it.
        if (LoneLeadAt(view, i)) break;
        const size_t next = NextCharacter(view, i);
        if (SpaceAt(view, i) == 0) kept.append(view.substr(i, next - i));
        i = next;
    }
    return FromString(kept);
}

Text ToLowerCase(const Text& text) {
    const std::string_view view = text.View();
    std::string lowered(view);
    for (size_t i = 0; i < lowered.size();) {
        const auto byte = static_cast<unsigned char>(lowered[i]);
        // Both bytes of a pair are skipped, so a second byte in the range A-Z is never lowered.
        if (IsLead(byte)) {
            i += 2;
            continue;
        }
        if (byte >= 'A' && byte <= 'Z') lowered[i] = char(byte + 0x20);
        ++i;
    }
    return FromString(lowered);
}

int32_t TextToInt(const Text& text) {
    const std::string_view view = text.View();
    std::string narrow;
    narrow.reserve(view.size());
    for (size_t i = 0; i < view.size();) {
        const auto lead = static_cast<unsigned char>(view[i]);
        if (!IsLead(lead)) {
            narrow += char(lead);
            ++i;
            continue;
        }
        // A lead byte with no partner ends the narrowing.
        if (i + 1 >= view.size()) break;
        const auto second = static_cast<unsigned char>(view[i + 1]);
        // Full-width A3 A1 to A3 FE map to 0x21 to 0x7E: A3 B1 minus 0x80 on its second byte gives
        // '1'.
        if (lead == 0xA3 && second >= 0xA1 && second <= 0xFE)
            narrow += char(second - 0x80);
        else if (lead == 0xA1 && second == 0xA1)
            narrow += ' ';
        else if (lead == 0xA1 && second == 0xAB)
            narrow += '~';
        else if (lead == 0xA1 && (second == 0xEE || second == 0xEF))
            narrow += '*';
        else
            narrow.append(view.substr(i, 2));
        i += 2;
    }
    size_t i = 0;
    while (i < narrow.size() && (narrow[i] == ' ' || (narrow[i] >= 0x09 && narrow[i] <= 0x0D))) ++i;
    bool negative = false;
    if (i < narrow.size() && (narrow[i] == '+' || narrow[i] == '-')) negative = narrow[i++] == '-';
    uint32_t value = 0;
    // Unsigned arithmetic wraps modulo 2^32: "4294967297" leaves value 1.
    for (; i < narrow.size() && narrow[i] >= '0' && narrow[i] <= '9'; ++i)
        value = value * 10u + uint32_t(narrow[i] - '0');
    // The negation wraps as well: "-12" gives 0u - 12, which the cast reads as -12.
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

Bytes TextToBytes(const Text& text) { return Bytes::FromView(text.View()); }

Bytes BytesLeft(const Bytes& bytes, int32_t n) {
    if (n <= 0) return {};
    // substr clamps n to the length, so BytesLeft("abc", 10) gives all three bytes.
    return Bytes::FromView(bytes.View().substr(0, size_t(n)));
}

Bytes ConcatBytesList(std::initializer_list<std::string_view> parts) {
    int64_t total = 0;
    for (std::string_view part : parts) total += int64_t(part.size());
    // No bytes in any part gives the absent value rather than an empty storage.
    if (total == 0) return {};
    ByteStorage storage;
    storage.Reserve(total);
    storage.Assign("");
    for (std::string_view part : parts) storage.Append(part);
    return Bytes::FromStorage(std::move(storage));
}
