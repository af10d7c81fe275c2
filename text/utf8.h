// UTF-8 as the command line writes it: always well-formed, whatever bytes a
// page holds.
//
//   ValidUtf8("a\xFF" "b") == "a\uFFFD" "b"
//   Utf8Prefix("中文", 4) == "中"
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The text with every ill-formed sequence replaced by U+FFFD, one for each
// maximal prefix of a well-formed sequence (or single byte) that cannot be
// completed: overlong forms, surrogates and code points above U+10FFFF are
// ill-formed.
std::string ValidUtf8(std::string_view text);

// The code point in UTF-8; U+FFFD for a surrogate or a value above U+10FFFF.
void AppendUtf8(std::string& text, char32_t codePoint);

// The longest prefix of at most `maxBytes` bytes that ends at a character
// boundary of the well-formed UTF-8 text.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes);

// Whether a terminal would act on the character instead of showing it, or
// it would make a text read as another: the C0 controls, DEL, the C1
// controls (U+0080 to U+009F) and the bidirectional formatting characters
// (U+202A to U+202E, U+2066 to U+2069).
bool IsTerminalControl(char32_t codePoint);

// The text as ValidUtf8 gives it, with every terminal control replaced by
// U+FFFD: safe to print whatever a page or a server sent.
//   ForTerminal("a\x1b[2J\u202Eb") == "a\uFFFD[2J\uFFFDb"
std::string ForTerminal(std::string_view text);

// Calls `each` with every character of the well-formed UTF-8 text in turn:
// its code point and its bytes.
void ForEachCharacter(std::string_view validText, const std::function<void(char32_t, std::string_view)>& each);
