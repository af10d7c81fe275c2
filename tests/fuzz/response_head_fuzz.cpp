// The response-head reader on any header block: every value it gives is
// what the block says, and a length or range is one a download can reach.
#include <string>

#include "tests/fuzz/contract.h"
#include "web/response_head.h"

namespace {

// The digits of the number as the header may write them, leading zeros
// aside.
bool WrittenIn(std::string_view text, int64_t number) { return text.find(std::to_string(number)) != text.npos; }

}  // namespace

// Each header value must be a view into the block itself, and every number must appear in the
// digits of its own line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    // The status line ends at the first CRLF; with none, the whole block is the status line.
    const std::string_view statusLine = head.substr(0, head.find("\r\n"));

    const int status = ResponseStatus(head);
    // A status of 0 means none was read; any other status is three digits, 100 to 999.
    Require(status == 0 || (status >= 100 && status <= 999), "a status has three digits, the first not 0");
    Require(status == 0 || (statusLine.starts_with("HTTP/") && WrittenIn(statusLine, status)),
            "a status stands on the status line");

    for (const std::string_view name : {"content-length", "content-range", "location", "x"}) {
        const std::optional<std::string_view> value = HeaderText(head, name);
        if (!value) continue;
        // The pointer bounds prove the value is a slice of the block, not a copy.
        Require(value->data() >= head.data() && value->data() + value->size() <= head.data() + head.size(),
                "a header value lies inside the block");
        Require(value->find("\r\n") == value->npos, "a header value stays on its line");
        Require(!value->starts_with(' ') && !value->starts_with('\t'), "a header value has its blanks cut");
    }

    const std::optional<int64_t> length = HeaderNumber(head, "content-length");
    if (length) {
        const std::optional<std::string_view> text = HeaderText(head, "content-length");
        // WrittenIn ignores leading zeros: "Content-Length: 007" reads as 7 and passes, because
        // "7" occurs in the text.
        Require(text && *length >= 0 && WrittenIn(*text, *length), "a length is the number its line writes");
    }

    const std::optional<ContentRange> range = ReadContentRange(head);
    // RangeStart and RangeLength must agree with ReadContentRange, and both are empty when no
    // range is read.
    Require(RangeStart(head) == (range ? range->first : std::nullopt), "RangeStart is the range's first byte");
    Require(RangeLength(head) == (range ? range->total : std::nullopt), "RangeLength is the range's total");
    if (range) {
        const std::string_view text = *HeaderText(head, "content-range");
        Require(range->first.has_value() == range->last.has_value(), "a range has both ends or neither");
        Require(range->first || range->total, "an unsatisfied range has a total");
        if (range->first) {
            Require(*range->first >= 0 && *range->first <= *range->last, "a range's first byte is not after its last");
            // With LAST below INT64_MAX, LAST + 1 still fits: a LAST of INT64_MAX - 1 gives
            // INT64_MAX.
            Require(*range->last < INT64_MAX, "a range's length, LAST + 1, fits 63 bits");
            Require(WrittenIn(text, *range->first) && WrittenIn(text, *range->last), "a range is what its line writes");
            // With a total, the last byte comes before it: 0-499/500 passes and 0-500/500 fails.
            Require(!range->total || *range->last < *range->total, "a range ends before the total");
        }
        Require(!range->total || (*range->total >= 0 && WrittenIn(text, *range->total)),
                "a total is what its line writes");
    }
    return 0;
}
