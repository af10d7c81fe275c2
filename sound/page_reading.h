// A sound page read in its own UTF-8: the four fields cut out with the field
// table's markers and scan, HTML character references decoded. The command
// line reads pages this way; the window reads the name in code page 936.
//
//   PageSound sound = SoundOfPage(BytesToText(FetchPage(address)));
#pragma once

#include <string>
#include <string_view>

#include "text/values.h"

// The four fields of a page, UTF-8 as the page wrote them (ill-formed bytes
// included), references decoded.
struct PageSound {
    std::string link;
    std::string duration;
    std::string cover;
    std::string name;
};

// The text with the references "&amp;", "&lt;", "&gt;", "&quot;", "&#39;",
// "&#NNN;" and "&#xHH;" (or "&#XHH;") replaced by their characters in UTF-8;
// anything else that starts with "&" stays as written. A numeric reference
// to 0, a surrogate or a value above U+10FFFF gives U+FFFD.
//   DecodeCharacterReferences("a&amp;b&#20013;&#x4E2D;&nbsp;") == "a&b中中&nbsp;"
std::string DecodeCharacterReferences(std::string_view text);

// The fields of a page text (as FetchPageText gives it), each found with its
// row's markers: the link, duration and cover by TakeBetween, as the window
// finds them; the name in the page's own UTF-8, byte by byte, which finds
// it where the window finds it in code page 936 (TakeBetween's scan, made
// for that code page, would miss the end marker after a name of an odd
// number of UTF-8 bytes from 0x80 on, such as one Chinese character).
// One name differs: where its code page 936 form ends in the euro sign, the
// single byte 0x80, the window's scan pairs that byte with the end marker's
// first one and reads on to the next end marker, page text included; here
// the name ends at its own marker.
PageSound SoundOfPage(const Text& page);
