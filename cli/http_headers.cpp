/*
 * Reads the status and single fields from a block of response header lines separated by CRLF.
 * HeaderValue scans for the first field whose name matches regardless of case, and the number
 * readers build on it through LeadingNumber, which accepts only non-negative digits that fit in 64
 * bits.
 */
#include "cli/http_headers.h"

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

// The leading digits of the text as a number; nothing when there are none
// or they overflow.
std::optional<int64_t> LeadingNumber(std::string_view text) {
    int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // from_chars accepts a leading "-", so "-5" must be rejected here.
    if (error != std::errc() || end == text.data() || number < 0) return std::nullopt;
    return number;
}

std::optional<std::string_view> HeaderValue(std::string_view headers, std::string_view name) {
    while (!headers.empty()) {
        // The last line may lack a CRLF; npos then takes the rest.
        const size_t end = headers.find("\r\n");
        const std::string_view line = headers.substr(0, end);
        headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 2);
        const size_t colon = line.find(':');
        // The name before the colon is not trimmed, so "Content-Length :" does not match
        // "content-length".
        if (colon != std::string_view::npos && SameIgnoringCase(line.substr(0, colon), name))
            return TrimmedLeft(line.substr(colon + 1));
    }
    return std::nullopt;
}

}  // namespace

int ResponseStatus(std::string_view headers) {
    if (!headers.starts_with("HTTP/")) return 0;
    const size_t space = headers.find(' ');
    if (space == std::string_view::npos) return 0;
    // Only the three characters after the first space are read: "HTTP/1.1 206 Partial Content"
    // gives 206, and anything unreadable gives 0.
    return int(LeadingNumber(headers.substr(space + 1, 3)).value_or(0));
}

std::optional<int64_t> HeaderNumber(std::string_view headers, std::string_view name) {
    const std::optional<std::string_view> value = HeaderValue(headers, name);
    if (!value) return std::nullopt;
    const std::optional<int64_t> number = LeadingNumber(*value);
    const size_t digits = value->find_first_not_of("0123456789");
    // Digits may be followed by blanks only: "1234 " reads as 1234, while "12a" and "12 34" give
    // nothing.
    if (digits != std::string_view::npos && value->find_first_not_of(" \t", digits) != std::string_view::npos)
        return std::nullopt;
    return number;
}

std::optional<int64_t> RangeStart(std::string_view headers) {
    std::optional<std::string_view> value = HeaderValue(headers, "content-range");
    if (!value || !value->starts_with("bytes ")) return std::nullopt;
    // "bytes 100-199/1000" gives 100.
    return LeadingNumber(TrimmedLeft(value->substr(6)));
}

std::optional<int64_t> RangeLength(std::string_view headers) {
    std::optional<std::string_view> value = HeaderValue(headers, "content-range");
    if (!value || !value->starts_with("bytes ")) return std::nullopt;
    const size_t slash = value->find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    return LeadingNumber(value->substr(slash + 1));
}
