// JSON as the command line prints it: one object on one line.
//
//   JsonObject({{"address", "a\"b"}, {"error", "x"}}) == R"({"address":"a\"b","error":"x"})"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text as a JSON string: ill-formed UTF-8 becomes U+FFFD; quote,
// backslash, the C0 and C1 controls and the bidirectional formatting
// characters (IsTerminalControl) are escaped; all else, U+007F included,
// stands as it is.
std::string JsonString(std::string_view text);

using JsonMember = std::pair<std::string_view, std::string_view>;

// An object of string members in the order given, without a line break.
std::string JsonObject(const std::vector<JsonMember>& members);
