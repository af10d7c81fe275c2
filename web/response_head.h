// Reading a response's raw header block (HttpQueryInfoA's
// HTTP_QUERY_RAW_HEADERS_CRLF form: the status line and the header lines,
// each ended by "\r\n").
//
//   ResponseStatus("HTTP/1.1 206 Partial Content\r\n...") == 206
//   HeaderNumber("...\r\nContent-Length: 12\r\n", "content-length") == 12
//   RangeStart("...\r\nContent-Range: bytes 100-199/200\r\n") == 100
//   RangeLength("...\r\nContent-Range: bytes */200\r\n") == 200
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The status code of the status line, the block's first line: three digits
// after its first blank, the first not 0, followed by a blank or the line's
// end; 0 when the line holds none.
int ResponseStatus(std::string_view headers);

// The value of the first header line of that name (letter case ignored),
// blanks before it cut; nothing when there is no such line.
std::optional<std::string_view> HeaderText(std::string_view headers, std::string_view name);

// The value of the first header line of that name (letter case ignored) as
// a number of bytes; nothing when it is missing or not a whole number that
// fits 63 bits.
std::optional<int64_t> HeaderNumber(std::string_view headers, std::string_view name);

// A "Content-Range: bytes FIRST-LAST/TOTAL", TOTAL possibly "*", or an
// unsatisfied "Content-Range: bytes */TOTAL".
struct ContentRange {
    std::optional<int64_t> first{}, last{};  // both or neither
    std::optional<int64_t> total{};
};
// Each number is plain digits. Nothing when the line is missing or does not
// read as one of those, when LAST is before FIRST or not before TOTAL, or
// when LAST + 1 does not fit 63 bits.
std::optional<ContentRange> ReadContentRange(std::string_view headers);

// FIRST and TOTAL of ReadContentRange; nothing when it has none.
std::optional<int64_t> RangeStart(std::string_view headers);
std::optional<int64_t> RangeLength(std::string_view headers);
