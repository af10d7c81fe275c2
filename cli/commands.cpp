#include "cli/commands.h"

#include "cli/download.h"
#include "cli/file_names.h"
#include "cli/json.h"
#include "cli/messages.h"
#include "cli/progress.h"
#include "cli/sound_page.h"

namespace {

AddressOutcome Failure(const std::string& address, const CommandLine& line, std::string error) {
    AddressOutcome outcome{.error = address + ": " + error};
    if (line.json) outcome.output = JsonObject({{"address", address}, {"error", error}}) + "\n";
    return outcome;
}

// Downloads one file of the sound under the sound's name and the file's
// extension, naming it in `file`; an error message, or empty.
std::string SaveFile(const std::string& link, std::string_view fallbackExtension, const std::string& address,
                     const PageSound& sound, const CommandLine& line, std::string& file) {
    const std::string extension = ExtensionOf(link, fallbackExtension);
    const DownloadOutcome saved = DownloadFile(link, address, line.directory, [&](int choice) {
        return CandidateFileName(sound.name, address, extension, choice);
    });
    file = saved.fileName;
    if (saved.skipped && !line.quiet)
        PrintToStderr(Say(QT_TRANSLATE_NOOP("varnoke", "%1 is already there; skipped"), file));
    return saved.error;
}

// Downloads the sound and its cover; an error message, or empty.
std::string SaveFiles(const std::string& address, const PageSound& sound, const CommandLine& line,
                      std::string& soundFile, std::string& coverFile) {
    std::string error = SaveFile(sound.link, ".mp3", address, sound, line, soundFile);
    if (error.empty() && !sound.cover.empty()) error = SaveFile(sound.cover, ".jpg", address, sound, line, coverFile);
    return error;
}

}  // namespace

AddressOutcome WorkOnAddress(const std::string& address, const CommandLine& line) {
    const PageOutcome page = ReadSoundPage(address, std::chrono::seconds(line.timeoutSeconds));
    if (!page.sound) return Failure(address, line, page.error);
    const PageSound& sound = *page.sound;
    std::string soundFile, coverFile;
    if (line.command == Command::kGet) {
        const std::string error = SaveFiles(address, sound, line, soundFile, coverFile);
        if (!error.empty()) return Failure(address, line, error);
    }
    if (!line.json) return {.output = SoundBlock(sound)};
    if (line.command == Command::kInfo) return {.output = SoundJson(address, sound) + "\n"};
    return {.output = SoundJson(address, sound, {{"file", soundFile}, {"cover_file", coverFile}}) + "\n"};
}
