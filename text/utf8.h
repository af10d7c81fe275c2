// UTF-8 as the command line writes it: always well-formed, whatever bytes a
// page holds.
//
//   ValidUtf8("a\xFF" "b") == "a\uFFFD" "b"
//   Utf8Prefix("中文", 4) == "中"
#pragma once

#include <cstdint>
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
