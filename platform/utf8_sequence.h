// One UTF-8 sequence, read the way every decoder of the program reads it:
// overlong forms, surrogates and code points above U+10FFFF are ill-formed.
//
//   ReadUtf8Sequence((const unsigned char*)"\xE4\xB8\xAD", 3)  // {3, 3, U+4E2D}
//   ReadUtf8Sequence((const unsigned char*)"\xE4\xB8", 2)      // {0, 2, ...}
#pragma once

#include <cstddef>

struct Utf8Sequence {
    size_t length;       // of the well-formed sequence at the start; 0 when ill-formed
    size_t validPrefix;  // bytes that begin a well-formed sequence, at least 1
    char32_t codePoint;  // when well-formed
};

// The sequence at the start of `n` bytes (n > 0).
inline Utf8Sequence ReadUtf8Sequence(const unsigned char* s, size_t n) {
    const unsigned char lead = s[0];
    if (lead < 0x80) return {1, 1, lead};
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0, 1, 0};
    }
    for (size_t k = 1; k < length; ++k) {
        if (k >= n) return {0, k, 0};
        const unsigned char next = s[k];
        if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return {0, k, 0};
        code = (code << 6) | (next & 0x3F);
    }
    return {length, length, code};
}
