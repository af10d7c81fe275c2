/*
 * Defines the four program-wide sound fields and the marker table that fills them, and builds the
 * information block from either those fields or caller-held values. A parse goes through the table
 * row by row: ExtractSoundField cuts out the text between a row's markers, and StoreSoundField
 * writes it through the row's pointer into its field. InfoBlockLine then reads the fields with
 * code page 936 labels and CRLF breaks. InfoBlockText lays out the same six lines from a
 * SoundValues with UTF-8 labels.
 */
#include "sound/fields.h"

#include <string>

#include "text/between.h"
#include "text/codepage.h"

Text SoundLink;
Text SoundDuration;
Text SoundCover;
Text SoundName;

namespace {

// Each row points at the field it fills, and its markers must match the page byte for byte, blanks
// included; the cover value stops before "-500);", so that suffix is not part of it.
const std::array<SoundFieldRow, 4> kTable{{
    {&SoundLink, "<div class=\"voice-wp-left fl book_radio\" data-url=\"", "\">", false},
    {&SoundDuration, "<span class=\"hide\">", "</span>", false},
    {&SoundCover, "<div class=\"voice-cover-bg\" style=\"background-image:url(", "-500);\"></div>", false},
    {&SoundName, "<h1 class=\"s_name\"  title=\"", "\">", true},
}};

using Labels = std::array<Text, 4>;

// The labels of the name, duration, cover and link lines.
const Labels& Utf8Labels() {
    // A function-local static is built on first use, so AnsiLabels always converts labels that
    // already exist.
    static const Labels labels{"声音名称：", "声音时长：", "声音封面：", "Echo链接："};
    return labels;
}

// The labels in code page 936, converted once.
const Labels& AnsiLabels() {
    static const Labels labels{Utf8ToAnsi(Utf8Labels()[0]), Utf8ToAnsi(Utf8Labels()[1]), Utf8ToAnsi(Utf8Labels()[2]),
                               Utf8ToAnsi(Utf8Labels()[3])};
    return labels;
}

Text BlockLine(int line, const Labels& labels, const Text& name, const Text& duration, const Text& cover,
               const Text& link, std::string_view lineBreak) {
    // The top separator and each value line end in two breaks. The closing separator ends in one,
    // so a block appended next starts on the following line.
    const std::string separator(73, '=');
    switch (line) {
        case 1: return ConcatText(separator, lineBreak, lineBreak);
        case 2: return ConcatText(labels[0], name, lineBreak, lineBreak);
        case 3: return ConcatText(labels[1], duration, lineBreak, lineBreak);
        case 4: return ConcatText(labels[2], cover, lineBreak, lineBreak);
        case 5: return ConcatText(labels[3], link, lineBreak, lineBreak);
        case 6: return ConcatText(separator, lineBreak);
        // Numbers outside 1..6 give a default Text.
        default: return {};
    }
}

void Release(Text& field) {
    // An absent field is left as it is; any other is replaced by a default Text, dropping its
    // value.
    if (!field.IsAbsent()) field = Text();
}

}  // namespace

std::span<const SoundFieldRow, 4> SoundFieldTable() { return kTable; }

Text ExtractSoundField(const Text& pageText, const SoundFieldRow& row) {
    const Text startMarker(row.startMarker), endMarker(row.endMarker);
    // For the name row the whole page is converted before the search, so the name comes out in
    // code page 936 while the ASCII markers still match.
    if (row.searchedInAnsi) return TakeBetween(Utf8ToAnsi(pageText), startMarker, endMarker);
    return TakeBetween(pageText, startMarker, endMarker);
}

void StoreSoundField(const SoundFieldRow& row, Text value) { *row.keptIn = std::move(value); }

Text InfoBlockLine(int line) {
    // Reads the global fields at call time, so a parse between two calls changes the later lines
    // of the same block.
    return BlockLine(line, AnsiLabels(), SoundName, SoundDuration, SoundCover, SoundLink, "\r\n");
}

Text InfoBlockText(const SoundValues& values, std::string_view lineBreak) {
    Text block;
    for (int line = 1; line <= kInfoBlockLines; ++line)
        block = ConcatText(std::move(block), BlockLine(line, Utf8Labels(), values.name, values.duration, values.cover,
                                                       values.link, lineBreak));
    return block;
}

void ReleaseSoundFields() {
    Release(SoundLink);
    Release(SoundDuration);
    Release(SoundCover);
    Release(SoundName);
}
