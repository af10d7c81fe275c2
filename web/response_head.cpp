/*
 * Parses a raw response header block held as a string_view, without copying it. HeaderText finds
 * one header's value by a case-blind line scan; HeaderNumber and ReadContentRange read numbers
 * from such values through LeadingNumber, ResponseStatus reads the first line, and RangeStart and
 * RangeLength each run ReadContentRange anew.
 */
#include "web/response_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view TrimmedLeft(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading digits of the text as a number; nothing when there are none
// (a sign is not a digit) or they overflow.
std::optional<int64_t> LeadingNumber(std::string_view text) {
    int64_t number = 0;
    // The digit test comes first because from_chars into an int64_t would also accept a leading
    // "-"; "12abc" gives 12, and a run too large for 63 bits gives nothing.
    if (text.empty() || !IsDigit(text.front())) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc()) return std::nullopt;
    return number;
}

}  // namespace

std::optional<std::string_view> HeaderText(std::string_view headers, std::string_view name) {
    while (!headers.empty()) {
        const size_t end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        // A last line with no "\r\n" is taken whole and ends the loop.
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 2);
        const size_t colon = line.find(':');
        // Lines without a colon, such as the status line, are skipped; the value keeps trailing
        // blanks, so "Content-Length:  12 " yields "12 ".
        if (colon != std::string_view::npos && SameIgnoringCase(line.substr(0, colon), name))
            return TrimmedLeft(line.substr(colon + 1));
    }
    return std::nullopt;
}

int ResponseStatus(std::string_view headers) {
    const std::string_view statusLine = headers.substr(0, headers.find("\r\n"));
    if (!statusLine.starts_with("HTTP/")) return 0;
    const size_t space = statusLine.find(' ');
    if (space == std::string_view::npos) return 0;
    // Exactly three digits, the first not 0, then the end of the line or a
    // blank.
    const std::string_view code = statusLine.substr(space + 1);
    // For "HTTP/1.1 206 Partial Content" the code text is "206 Partial Content" and passes;
    // "HTTP/1.1 2060" fails on its fourth character.
    if (code.size() < 3 || code[0] == '0' || !std::all_of(code.begin(), code.begin() + 3, IsDigit) ||
        (code.size() > 3 && code[3] != ' '))
        return 0;
    return int(*LeadingNumber(code.substr(0, 3)));
}

std::optional<int64_t> HeaderNumber(std::string_view headers, std::string_view name) {
    const std::optional<std::string_view> value = HeaderText(headers, name);
    if (!value) return std::nullopt;
    const std::optional<int64_t> number = LeadingNumber(*value);
    // Blanks may follow the digits but nothing else: "12 " gives 12 and "12x" nothing; an empty
    // value or an overflowing run leaves number empty and so gives nothing too.
    const size_t digits = value->find_first_not_of("0123456789");
    if (digits != std::string_view::npos && value->find_first_not_of(" \t", digits) != std::string_view::npos)
        return std::nullopt;
    return number;
}

std::optional<int64_t> RangeStart(std::string_view headers) {
    const std::optional<ContentRange> range = ReadContentRange(headers);
    return range ? range->first : std::nullopt;
}

std::optional<int64_t> RangeLength(std::string_view headers) {
    const std::optional<ContentRange> range = ReadContentRange(headers);
    return range ? range->total : std::nullopt;
}

std::optional<ContentRange> ReadContentRange(std::string_view headers) {
    const std::optional<std::string_view> value = HeaderText(headers, "content-range");
    if (!value || !value->starts_with("bytes ")) return std::nullopt;
    std::string_view rest = value->substr(6);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view span = rest.substr(0, slash), total = rest.substr(slash + 1);
    // The whole text digits, or nothing.
    const auto number = [](std::string_view text) -> std::optional<int64_t> {
        if (!std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
        return LeadingNumber(text);
    };
    ContentRange range;
    // The assignment inside the test stores TOTAL and ends the parse when it is not plain digits;
    // "*" leaves total empty.
    if (total != "*" && !(range.total = number(total))) return std::nullopt;
    if (span == "*") return range.total ? std::optional(range) : std::nullopt;
    const size_t dash = span.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    range.first = number(span.substr(0, dash));
    range.last = number(span.substr(dash + 1));
    // LAST + 1, the length the range implies, must fit too.
    if (!range.first || !range.last || *range.last < *range.first || *range.last == INT64_MAX ||
        (range.total && *range.last >= *range.total))
        return std::nullopt;
    // "bytes 100-199/200" gives 100, 199 and 200; "bytes 100-200/200" is refused above because
    // LAST is not before TOTAL.
    return range;
}
