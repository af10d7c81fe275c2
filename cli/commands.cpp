#include "cli/commands.h"

#include <filesystem>
#include <fstream>

#include "cli/download.h"
#include "cli/file_names.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/sound_page.h"
#include "cli/tags.h"
#include "text/utf8.h"

namespace {

// A cover larger than this is not written into the sound.
constexpr uintmax_t kMaxCoverBytes = 8 << 20;

// What get saved for an address.
struct SavedFiles {
    std::string sound{};
    std::string cover{};
    bool tagged = false;  // the sound's tags were written in this run
};

AddressOutcome Failure(const std::string& address, const CommandLine& line, std::string error) {
    AddressOutcome outcome{.error = address + ": " + error};
    if (line.json) outcome.output = JsonObject({{"address", address}, {"error", error}}) + "\n";
    return outcome;
}

void SayWhenSkipped(const std::string& file, bool skipped, const CommandLine& line) {
    if (skipped && !line.quiet) PrintToStderr(Say(QT_TRANSLATE_NOOP("varnoke", "%1 is already there; skipped"), file));
}

// Downloads the cover under the sound's name and the cover's extension,
// naming it in `file`; an error message, or empty.
std::string SaveCover(const std::string& address, const PageSound& sound, const CommandLine& line, std::string& file) {
    const std::string extension = ExtensionOf(sound.cover, ".jpg");
    const DownloadOutcome saved = DownloadFile(sound.cover, address, line.directory, [&](int choice) {
        return CandidateFileName(sound.name, address, extension, choice);
    });
    file = saved.fileName;
    SayWhenSkipped(file, saved.skipped, line);
    return saved.error;
}

// The picture to write into the sound: the saved cover's bytes, or none
// when there is no cover file or it is too large to be a cover.
std::string CoverBytes(const CommandLine& line, const std::string& coverFile) {
    if (coverFile.empty()) return {};
    const std::string path = line.directory + "/" + coverFile;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxCoverBytes) return {};
    std::string bytes(size, '\0');
    std::ifstream file(path, std::ios::binary);
    file.read(bytes.data(), std::streamsize(size));
    bytes.resize(size_t(file.gcount()));
    return bytes;
}

// What the tagging of a sound came to, for FinishFile.
Rewrite Rewritten(TagWriting writing) {
    switch (writing) {
        case TagWriting::kInRoom: return Rewrite::kInPlace;
        case TagWriting::kWritten: return Rewrite::kWritten;
        case TagWriting::kUnknown: return Rewrite::kUnchanged;
        case TagWriting::kFailed: break;
    }
    return Rewrite::kFailed;
}

// Downloads the sound and its cover, and writes the sound's tags before it
// takes its name; an error message, or empty. The sound's name is taken
// first and its body fetched after the cover, which goes into its tags.
std::string SaveFiles(const std::string& address, const PageSound& sound, const CommandLine& line, SavedFiles& saved) {
    const std::string extension = ExtensionOf(sound.link, ".mp3");
    FetchedFile fetched = ReserveFile(sound.link, line.directory, [&](int choice) {
        return CandidateFileName(sound.name, address, extension, choice);
    });
    saved.sound = fetched.fileName;
    SayWhenSkipped(saved.sound, fetched.skipped, line);
    if (!fetched.error.empty()) return fetched.error;
    const std::string coverError = sound.cover.empty() ? "" : SaveCover(address, sound, line, saved.cover);
    if (fetched.skipped) return coverError;
    if (!line.tags) {
        FetchBody(fetched, address);
        const std::string error = fetched.error.empty() ? FinishFile(fetched) : fetched.error;
        return error.empty() ? coverError : error;
    }
    const SoundTags tags{.title = ForTerminal(sound.name),
                         .source = address,
                         .cover = coverError.empty() ? CoverBytes(line, saved.cover) : ""};
    FetchBody(fetched, address, [&tags](std::string_view head) { return RoomForTags(head, tags); });
    if (!fetched.error.empty()) return fetched.error;
    TagWriting writing = TagWriting::kUnknown;
    const std::string error = FinishFile(fetched, [&](int part, int64_t room, int output) {
        writing = WriteTaggedSound(part, room, output, tags);
        return Rewritten(writing);
    });
    if (!error.empty()) return error;
    saved.tagged = writing != TagWriting::kUnknown;
    if (!saved.tagged && !line.quiet)
        PrintToStderr(
            Say(QT_TRANSLATE_NOOP(
                    "varnoke",
                    "%1 is saved untagged: not a sound file that tags can be written into (MP3, M4A, FLAC, Ogg)"),
                saved.sound));
    return coverError;
}

}  // namespace

AddressOutcome WorkOnAddress(const std::string& address, const CommandLine& line) {
    const PageOutcome page = ReadSoundPage(address, std::chrono::seconds(line.timeoutSeconds));
    if (!page.sound) return Failure(address, line, page.error);
    const PageSound& sound = *page.sound;
    SavedFiles saved;
    if (line.command == Command::kGet) {
        const std::string error = SaveFiles(address, sound, line, saved);
        if (!error.empty()) return Failure(address, line, error);
    }
    if (!line.json) return {.output = SoundBlock(sound)};
    if (line.command == Command::kInfo) return {.output = SoundJson(address, sound) + "\n"};
    return {.output = SoundJson(address, sound,
                                {{"file", saved.sound}, {"cover_file", saved.cover}, {"tagged", saved.tagged}}) +
                      "\n"};
}
