// One sound page as the command line reads it: fetched once, its four
// fields cut out with the field table's markers and scan, in UTF-8 with
// HTML character references decoded, and printed as the information block
// or as one line of JSON.
//
//   PageOutcome page = ReadSoundPage("http://echo.example/sound/1");
//   if (page.sound) std::cout << SoundBlock(*page.sound);
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/json.h"
#include "text/values.h"

// The four fields of a page, UTF-8 as the page wrote them (ill-formed bytes
// included), references decoded.
struct PageSound {
    std::string link;
    std::string duration;
    std::string cover;
    std::string name;
};

// A sound, or why there is none (a message for the user).
struct PageOutcome {
    std::optional<PageSound> sound{};
    std::string error{};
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
PageSound SoundOfPage(const Text& page);

// Fetches the page with FetchPage's request and reads its sound. Errors: no
// response, an HTTP status of 400 or above, no sound link on the page.
PageOutcome ReadSoundPage(const std::string& address);

// The information block in UTF-8 with "\n" line breaks; control characters
// in the values show as U+FFFD, so a page cannot drive the terminal.
std::string SoundBlock(const PageSound& sound);

// {"address", "name", "duration", "cover", "link"} and then the `more`
// members, on one line, without the line break.
std::string SoundJson(std::string_view address, const PageSound& sound, std::initializer_list<JsonMember> more = {});

// The message for a request that got no response at all.
std::string NoResponseMessage();
