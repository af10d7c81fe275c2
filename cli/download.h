// Saving one file from the web into a directory, the body written to disk
// as it arrives through the HTTP layer, never held whole in memory.
//
// The file is written as NAME.part and renamed to NAME when complete. A NAME
// already there is taken as complete and skipped. A NAME.part already there
// is resumed: the request asks for the rest with a Range header line, and
// the file grows when the server answers 206 for exactly that rest, is
// complete as it is when the server answers 416 for a file of its length,
// and is written afresh when the server answers 200. A .part is kept on every
// failure, for a later resume.
//
//   DownloadOutcome saved = DownloadFile("http://cdn.example/1.mp3", "http://echo.example/sound/1", "out", "雨.mp3");
#pragma once

#include <string>

struct DownloadOutcome {
    std::string error{};   // empty on success: a message for the user
    bool skipped = false;  // the complete file was already there
};

// Only an address that starts with "http://" or "https://" (any letter case)
// is fetched; the referer is sent as the request's Referer line.
DownloadOutcome DownloadFile(const std::string& address, const std::string& referer, const std::string& directory,
                             const std::string& fileName);

// True for an address with the http or https scheme, in any letter case.
bool IsWebAddress(const std::string& address);
