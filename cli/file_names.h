// The names the downloaded files get: from the sound's name, safe to create
// inside the output directory whatever the page says.
//
//   SafeFileName("../../x", "http://echo.example/sound/7", ".mp3") == "_.._x.mp3"
//   SafeFileName("", "http://echo.example/sound/7", ".mp3")        == "7.mp3"
//   ExtensionOf("http://cdn.example/a/b.m4a?sig=1", ".mp3")        == ".m4a"
#pragma once

#include <string>
#include <string_view>

// The longest file name the file system takes, in bytes.
inline constexpr size_t kMaxFileNameBytes = 255;
// Added to a file's name while it is being written.
inline constexpr std::string_view kPartSuffix = ".part";

// The extension of the last path segment of the address (query and fragment
// left off), with its dot: one to ten ASCII letters and digits after the
// segment's last dot. `fallback` when there is none.
std::string ExtensionOf(std::string_view address, std::string_view fallback);

// A file name made of the name and the extension: the name as well-formed
// UTF-8, with "/" and the C0 and C1 controls (NUL included) replaced by "_",
// the bidirectional formatting characters left out,
// blanks trimmed at both ends and "." and "-" removed from its start; when
// that leaves nothing, the same made of the last path segment of the page
// address, and "sound" when that too is empty. The name is then cut at a
// character boundary so that the whole name with kPartSuffix stays within
// kMaxFileNameBytes. Never ".", "..", empty or holding "/".
std::string SafeFileName(std::string_view name, std::string_view pageAddress, std::string_view extension);

// The names a file may take when the ones before are another sound's:
// choice 0 is SafeFileName; choice 1 adds the sound's id, the last path
// segment of the page address, the way media tools name files; later
// choices add a number too. Without an id the number comes at choice 1.
// Each fits kMaxFileNameBytes with kPartSuffix.
//   CandidateFileName("雨", "http://echo.example/sound/7", ".mp3", 1) == "雨 [7].mp3"
//   CandidateFileName("雨", "http://echo.example/sound/7", ".mp3", 2) == "雨 [7] (2).mp3"
std::string CandidateFileName(std::string_view name, std::string_view pageAddress, std::string_view extension,
                              int choice);
