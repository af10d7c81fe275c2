// A sound page as the service writes it, for tests that serve one.
//
//   SoundPage("http://127.0.0.1/s/1.mp3", "03:25", "http://127.0.0.1/c/1.jpg", "夏日的风")
#pragma once

#include <string>
#include <string_view>

// The page holding the four fields, in UTF-8; the cover written with the
// "-500" ending that its end marker takes off.
std::string SoundPage(std::string_view link, std::string_view duration, std::string_view cover, std::string_view name);

// SoundPage with at least `proseBytes` of Chinese comments in UTF-8
// before the fields and as many after them, as a long page holds.
std::string SoundPageAmidProse(size_t proseBytes, std::string_view link, std::string_view duration,
                               std::string_view cover, std::string_view name);
