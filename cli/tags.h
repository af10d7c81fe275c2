// A saved sound's name, cover and source written into its tags through
// TagLib, with the sound as it was served left byte for byte as it is.
//
// An MP3 served without an ID3v2 tag is fetched into its .part after a
// room left free for its tag (RoomForTags), and the tag is written into
// that room once the whole sound is there: the served bytes are neither
// moved nor written, so a tagging that stops half way leaves a .part that
// the next run tags again. Any other sound, or a tag that does not fit the
// room, is written with its tags to another file instead: TagLib's edits
// are kept as a list of pieces (new bytes and stretches of the served
// sound), and the stretches are copied by the kernel, never held in memory.
//
//   const SoundTags tags{.title = "雨", .source = "http://echo.example/sound/1", .cover = coverBytes};
//   const int64_t room = RoomForTags(firstBytes, tags);
//   ... the sound arrives in `part` from byte `room` on ...
//   WriteTaggedSound(part, room, output, tags);   // kInRoom: `part` is now the tagged sound
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// What is written; an empty value is left out.
struct SoundTags {
    std::string title{};   // UTF-8
    std::string source{};  // the page address
    std::string cover{};   // the picture's bytes as they are: JPEG or PNG, else left out
};

// The image type of the bytes by their signature: "image/jpeg" or
// "image/png"; empty for anything else.
//   PictureType("\x89PNG\r\n\x1a\n...") == "image/png"
std::string_view PictureType(std::string_view bytes);

// The address with every byte that is not printable ASCII percent-encoded,
// spaces included, as a link frame (ID3v2 W frames: Latin-1) holds it.
//   LinkText("http://echo.example/声 1") == "http://echo.example/%E5%A3%B0%201"
std::string LinkText(std::string_view address);

// The bytes to leave free before a sound that starts with `head` for its
// tags: for an MP3 without an ID3v2 tag (an MPEG audio frame header at its
// start), room for an ID3v2 tag holding `tags` and a few kilobytes of
// padding; 0 for anything else.
int64_t RoomForTags(std::string_view head, const SoundTags& tags);

enum class TagWriting {
    kInRoom,   // the room before the sound holds its tags now: `part` is the tagged sound
    kWritten,  // `output` holds the tagged sound
    kUnknown,  // not a sound TagLib can tag: nothing was written
    kFailed,   // reading or writing a file failed (errno tells why)
};

// Writes the sound that `part` holds from byte `room` on with `tags` set
// and every other tag it has kept, into the room when it is an MP3 whose
// tag fits there, else to `output` (open for writing, empty). `part` is
// written only before `room`.
// - MP3 (MPEG audio): an ID3v2.4 tag, text in UTF-8, with the title (TIT2),
//   the source (WOAS) and the cover (APIC, front cover); an ID3v1 or APE
//   tag stays as it is. Written into the room, the tag's padding ends
//   exactly where the sound starts.
// - MP4 (.m4a): ©nam, the free-form ----:com.apple.iTunes:AUDIOSOURCEWEBPAGE
//   (TagLib's name for WOAS in every format) and covr.
// - FLAC, Ogg Vorbis, Ogg Opus: the Xiph comment's TITLE and
//   AUDIOSOURCEWEBPAGE, and a front-cover picture.
// Any other file is kUnknown. A title, source or front cover already in a
// tag is replaced.
TagWriting WriteTaggedSound(int part, int64_t room, int output, const SoundTags& tags);
