/*
 * Cleans and builds UTF-8 text. ValidUtf8 copies each well-formed sequence that SequenceLength
 * finds and replaces each maximal ill-formed prefix with one U+FFFD, written by AppendUtf8.
 * Utf8Prefix cuts text to a byte budget without splitting a sequence.
 */
#include "cli/utf8.h"

namespace {

// The length of the well-formed sequence at the start of `text`, or 0 when
// it is ill-formed; `prefix` becomes the length of its maximal valid prefix
// (at least 1), which one U+FFFD replaces.
size_t SequenceLength(std::string_view text, size_t& prefix) {
    // Callers must pass non-empty text, since the first byte is read without a size check.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    prefix = 1;
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second-byte ranges reject overlong forms (E0, F0), UTF-16 surrogates (ED)
        // and code points above U+10FFFF (F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        // A sequence cut off by the end of the text is ill-formed too: for E2 82 alone, prefix
        // ends as 2 and both bytes give one U+FFFD.
        if (i >= text.size()) return 0;
        const unsigned char c = byte(i);
        if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF)) return 0;
        prefix = i + 1;
    }
    return length;
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        size_t prefix = 0;
        const size_t length = SequenceLength(text, prefix);
        if (length > 0) {
            valid.append(text.substr(0, length));
            text.remove_prefix(length);
        } else {
            AppendUtf8(valid, kReplacementCharacter);
            text.remove_prefix(prefix);
        }
    }
    return valid;
}

void AppendUtf8(std::string& text, char32_t codePoint) {
    // Out-of-range values and surrogates become U+FFFD. For U+00E9, 0xC0 | 3 and 0x80 | 0x29 give
    // C3 A9.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) codePoint = kReplacementCharacter;
    if (codePoint < 0x80) {
        text += char(codePoint);
    } else if (codePoint < 0x800) {
        text += char(0xC0 | (codePoint >> 6));
        text += char(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += char(0xE0 | (codePoint >> 12));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    } else {
        text += char(0xF0 | (codePoint >> 18));
        text += char(0x80 | ((codePoint >> 12) & 0x3F));
        text += char(0x80 | ((codePoint >> 6) & 0x3F));
        text += char(0x80 | (codePoint & 0x3F));
    }
}

std::string_view Utf8Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}
