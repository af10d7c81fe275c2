// Saving one file from the web into a directory, the body written to disk
// as it arrives through the HTTP layer, never held whole in memory.
//
// A file under its final name is always exactly one complete response for
// one link, and records that link (cli/origin.h):
// - The file is written as NAME.part, locked so that no other job or run
//   writes the same name, and renamed to NAME when complete.
// - NAME is the first candidate name that is free or holds this link's
//   file; that file is complete and skipped. A name held by another link's
//   file, or by a file that records none, or a .part of another link, is
//   passed over for the next candidate.
// - A .part of this link is resumed: the request asks for the rest with a
//   Range line and, when the server gave a validator, an If-Range line. A
//   206 must start exactly at the end of the .part; a 206 short of the total
//   is followed by a request for the next part; a 206 not asked for is an
//   error. A 416 giving the .part's length as the total means the .part is
//   complete. A 200 replaces the .part's bytes only as its body goes past
//   them: bytes it repeats are kept as they are.
// - 204, an empty body, a Content-Length or Content-Range that does not
//   read, and a body of another length than announced are errors. A .part
//   is kept on every failure, for a later resume.
//
//   DownloadOutcome saved = DownloadFile("http://cdn.example/1.mp3", "http://echo.example/sound/1", "out",
//                                        [](int choice) { return choice == 0 ? "雨.mp3" : ...; });
#pragma once

#include <functional>
#include <string>

struct DownloadOutcome {
    std::string error{};     // empty on success: a message for the user
    bool skipped = false;    // the complete file was already there
    std::string fileName{};  // the name written or found, once one was chosen
};

// Only an address that starts with "http://" or "https://" (any letter case)
// is fetched; the referer is sent as the request's Referer line.
// `candidate` gives the candidate names in order, from choice 0 on.
DownloadOutcome DownloadFile(const std::string& address, const std::string& referer, const std::string& directory,
                             const std::function<std::string(int)>& candidate);

// True for an address with the http or https scheme, in any letter case.
bool IsWebAddress(const std::string& address);
