// One sound page as the command line reads it: fetched once, read as
// page_reading.h says, and printed as the information block or as one line
// of JSON.
//
//   PageOutcome page = ReadSoundPage("http://echo.example/sound/1");
//   if (page.sound) std::cout << SoundBlock(*page.sound);
#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/json.h"
#include "sound/page_reading.h"

// A sound, or why there is none (a message for the user).
struct PageOutcome {
    std::optional<PageSound> sound{};
    std::string error{};
};

// The most a page may hold.
inline constexpr size_t kMaxPageBytes = 64 << 20;

// Fetches the page with the window's request (its header lines and agent)
// and reads its sound. Errors: no response, an HTTP status of 400 or above,
// a body that breaks off, is shorter or longer than announced or larger
// than kMaxPageBytes, a page not whole within `timeout`, no sound link on
// the page. Zero bytes in the page are read as U+001A, the substitute.
PageOutcome ReadSoundPage(const std::string& address, std::chrono::seconds timeout);

// The information block in UTF-8 with "\n" line breaks; terminal controls
// in the values (IsTerminalControl) show as U+FFFD, so a page can neither
// drive the terminal nor make a value read as another.
std::string SoundBlock(const PageSound& sound);

// {"address", "name", "duration", "cover", "link"} and then the `more`
// members, on one line, without the line break.
std::string SoundJson(std::string_view address, const PageSound& sound, std::initializer_list<JsonMember> more = {});

// The message for a response of status 300 or more: a redirect that was
// refused (not to http or https) or one too many, else "HTTP status N".
std::string StatusMessage(std::string_view head);

// The message for a request that failed: a malformed answer says so, as the
// HTTP layer tells; any other failure gives `otherwise`.
std::string FailureMessage(std::string otherwise);

// The message for a request that got no response at all.
std::string NoResponseMessage();
