// JSON as the command line prints it: one object on one line.
//
//   JsonObject({{"address", "a\"b"}, {"error", "x"}}) == R"({"address":"a\"b","error":"x"})"
//   JsonObject({{"file", "雨.mp3"}, {"tagged", true}}) == R"({"file":"雨.mp3","tagged":true})"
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

// A member's value: a string (the text, as JsonString writes it), or true
// or false.
struct JsonValue {
    JsonValue(std::string_view text) : text(text) {}
    JsonValue(const std::string& text) : text(text) {}
    JsonValue(const char* text) : text(text) {}
    JsonValue(bool truth) : text(truth ? "true" : "false"), literal(true) {}

    std::string_view text;
    bool literal = false;  // true and false stand as they are
};

using JsonMember = std::pair<std::string_view, JsonValue>;

// An object of the members in the order given, without a line break.
std::string JsonObject(const std::vector<JsonMember>& members);
