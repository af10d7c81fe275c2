/*
 * Produces well-formed UTF-8 for printing. ValidUtf8 copies each sequence that ReadUtf8Sequence
 * accepts and puts one U+FFFD for each stretch it rejects. ForEachCharacter walks text by code
 * point. ForTerminal runs the text through ValidUtf8, then walks it, swapping control and
 * bidirectional characters for U+FFFD. AppendUtf8 is the encoder both replacement paths use, and
 * Utf8Prefix cuts a text without splitting a character.
 */
#include "text/utf8.h"

#include "platform/utf8_sequence.h"

std::string ValidUtf8(std::string_view text) {
    std::string valid;
    valid.reserve(text.size());
    while (!text.empty()) {
        const Utf8Sequence sequence =
            ReadUtf8Sequence(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        if (sequence.length > 0) {
            valid.append(text.substr(0, sequence.length));
            text.remove_prefix(sequence.length);
        } else {
            AppendUtf8(valid, kReplacementCharacter);
            // The rejected stretch, as long as the reader's validPrefix, becomes a single U+FFFD.
            text.remove_prefix(sequence.validPrefix);
        }
    }
    return valid;
}

void AppendUtf8(std::string& text, char32_t codePoint) {
    // Surrogates and values above U+10FFFF are replaced before encoding, so the output is always
    // well-formed.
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
    // A text that fits is returned whole.
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

bool IsTerminalControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) ||
           (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

void ForEachCharacter(std::string_view validText, const std::function<void(char32_t, std::string_view)>& each) {
    while (!validText.empty()) {
        const Utf8Sequence sequence =
            ReadUtf8Sequence(reinterpret_cast<const unsigned char*>(validText.data()), validText.size());
        // On an ill-formed sequence the walk still advances, by the valid prefix, and reports
        // U+FFFD.
        const size_t length = sequence.length > 0 ? sequence.length : sequence.validPrefix;
        each(sequence.length > 0 ? sequence.codePoint : kReplacementCharacter, validText.substr(0, length));
        validText.remove_prefix(length);
    }
}

std::string ForTerminal(std::string_view text) {
    std::string shown;
    // Validating first means the callback sees well-formed sequences only.
    ForEachCharacter(ValidUtf8(text), [&shown](char32_t codePoint, std::string_view bytes) {
        if (IsTerminalControl(codePoint))
            AppendUtf8(shown, kReplacementCharacter);
        else
            shown.append(bytes);
    });
    return shown;
}
