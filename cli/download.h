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

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// DownloadFile in three steps, for a sound whose tags are written before
// it takes its final name: ReserveFile takes the name (its .part open and
// locked, or the complete file found already there), FetchBody fills the
// .part, leaving room before the body if asked, and FinishFile gives it the
// final name, after a rewriter made of it what takes that name.
//
//   FetchedFile sound = ReserveFile(link, "out", candidate);
//   if (sound.error.empty() && !sound.skipped) FetchBody(sound, page, chooser);
//   if (sound.error.empty() && !sound.skipped) error = FinishFile(sound, rewriter);
struct FetchedFile {
    FetchedFile() = default;
    FetchedFile(FetchedFile&& other) noexcept;
    FetchedFile& operator=(FetchedFile&&) = delete;
    ~FetchedFile();

    std::string error{};     // empty while all went well
    bool skipped = false;    // the complete file was already there: nothing to fetch or finish
    std::string fileName{};  // the name reserved or found
    std::string link{};
    std::string directory{};
    int part = -1;     // the .part, open for reading and writing and locked, until it is finished
    int64_t room = 0;  // the body stands in the .part from this byte on
};

FetchedFile ReserveFile(const std::string& address, const std::string& directory,
                        const std::function<std::string(int)>& candidate);

// How many bytes to leave free before a body that starts with `head` (the
// first bytes that arrived), for tags to be written there later.
using RoomChooser = std::function<int64_t(std::string_view head)>;

// Fetches the whole body into the reserved .part, as DownloadFile does. A
// .part that holds nothing yet gets the room `choose` asks for before the
// body, recorded with it (cli/origin.h) so that a resume finds the body;
// one that holds part of the body keeps the room it has.
void FetchBody(FetchedFile& file, const std::string& referer, const RoomChooser& choose = {});

// What a rewriter made of the complete .part.
enum class Rewrite {
    kInPlace,    // it wrote into the room before the body only: the .part takes the name
    kWritten,    // the output holds the file that takes the name
    kUnchanged,  // the body takes the name as it is
    kFailed,     // errno tells why: the .part is kept, the output dropped
};

// Makes the file that takes the final name from the complete .part
// (`part`, the body from byte `room` on), either in the room or in
// `output` (open for writing, empty, in the same directory). It never
// writes to the body's bytes, so that a rewrite that stops half way leaves
// a .part the next run completes.
using Rewriter = std::function<Rewrite(int part, int64_t room, int output)>;

// Gives the fetched file its final name. The .part takes it when it was
// rewritten in place, or is unchanged and has no room before the body;
// otherwise the output does (for an unchanged .part with room, a copy of
// the body alone), recording the .part's link as its own before it takes
// the name, and the .part is removed. The final file records no room. The
// .part is kept on every failure. An error message, or empty.
std::string FinishFile(FetchedFile& file, const Rewriter& rewrite = {});
