// The tags get writes into a saved sound: real sounds made by sox, lame and
// ffmpeg, served on 127.0.0.1, read back through TagLib and through
// mutagen, their audio compared with what was served.
#include <gtest/gtest.h>
#include <sys/xattr.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command_line_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/site.h"

namespace fs = std::filesystem;

namespace {

const std::string kName = "夏日 &amp; 雨 &#20013;";
const std::string kTitle = "夏日 & 雨 中";

// Runs a tool of the system, which must succeed.
void RunTool(const std::vector<std::string>& arguments) {
    const ChildResult result = RunChild({.arguments = arguments});
    ASSERT_EQ(result.exitCode, 0) << arguments[0] << ": " << result.err;
}

// A sound of two seconds in the format ("mp3", "m4a", "flac" or "ogg"),
// made in the directory. `lameOptions` go to lame after its own.
std::string MakeSound(const fs::path& directory, const std::string& format,
                      const std::vector<std::string>& lameOptions = {}) {
    const std::string wav = (directory / "tone.wav").string(), made = (directory / ("tone." + format)).string();
    if (format == "m4a") {
        // The index before the audio: a tag that grows moves the audio and
        // its chunk offsets.
        RunTool({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a",
                 "aac", "-b:a", "64k", "-movflags", "+faststart", made});
        return Read(made);
    }
    RunTool({"/usr/bin/sox", "-q", "-n", "-r", "44100", "-c", "2", "-t", "wav", wav, "synth", "2", "sine", "440"});
    if (format == "mp3") {
        std::vector<std::string> lame{"/usr/bin/lame", "--quiet", "-b", "128"};
        lame.insert(lame.end(), lameOptions.begin(), lameOptions.end());
        lame.insert(lame.end(), {wav, made});
        RunTool(lame);
    } else {
        RunTool({"/usr/bin/sox", "-q", wav, made});
    }
    return Read(made);
}

// A picture of 16 by 16 pixels, "jpg" or "png", made in the directory.
std::string MakePicture(const fs::path& directory, const std::string& format) {
    const std::string made = (directory / ("picture." + format)).string();
    RunTool(
        {"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "color=c=red:s=16x16", "-frames:v", "1", made});
    return Read(made);
}

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[(c >> 4) & 0xF];
        hex += kDigits[c & 0xF];
    }
    return hex;
}

// The tags as both readers print them: title, source and front covers.
std::string TagLines(std::string_view title, std::string_view source, std::string_view mime, std::string_view cover) {
    std::string lines = "title=" + std::string(title) + "\nsource=" + std::string(source) + "\n";
    if (!mime.empty()) lines += "cover=" + std::string(mime) + " " + Hex(cover) + "\n";
    return lines;
}

std::string Text(const TagLib::String& text) { return text.to8Bit(true); }

std::string Bytes(const TagLib::ByteVector& bytes) { return {bytes.data(), bytes.size()}; }

// The saved sound's tags as TagLib reads them.
std::string TagLibLines(const fs::path& path) {
    const TagLib::FileRef file(path.c_str());
    if (file.isNull()) return "TagLib cannot read " + path.string();
    const TagLib::PropertyMap properties = file.file()->properties();
    const auto first = [&properties](const char* key) {
        return properties.contains(key) ? Text(properties[key].front()) : std::string();
    };
    std::string covers;
    const auto cover = [&covers](std::string_view mime, std::string_view bytes) {
        covers += "cover=" + std::string(mime) + " " + Hex(bytes) + "\n";
    };
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file.file()); mpeg != nullptr && mpeg->ID3v2Tag()) {
        for (TagLib::ID3v2::Frame* frame : mpeg->ID3v2Tag()->frameList("APIC")) {
            const auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
            if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover)
                cover(Text(picture->mimeType()), Bytes(picture->picture()));
        }
    } else if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file())) {
        for (const TagLib::MP4::CoverArt& art : mp4->tag()->item("covr").toCoverArtList())
            cover(art.format() == TagLib::MP4::CoverArt::PNG ? "image/png" : "image/jpeg", Bytes(art.data()));
    } else {
        auto* flac = dynamic_cast<TagLib::FLAC::File*>(file.file());
        auto* vorbis = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file.file());
        TagLib::List<TagLib::FLAC::Picture*> pictures;
        if (flac != nullptr) pictures = flac->pictureList();
        if (vorbis != nullptr) pictures = vorbis->tag()->pictureList();
        for (const TagLib::FLAC::Picture* picture : pictures)
            if (picture->type() == TagLib::FLAC::Picture::FrontCover)
                cover(Text(picture->mimeType()), Bytes(picture->data()));
    }
    std::string source = first("AUDIOSOURCEWEBPAGE");
    // TagLib 1.13 gives an MP4's free-form items no property names.
    if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file.file()); mp4 != nullptr && source.empty()) {
        const TagLib::StringList sources = mp4->tag()->item("----:com.apple.iTunes:AUDIOSOURCEWEBPAGE").toStringList();
        if (!sources.isEmpty()) source = Text(sources.front());
    }
    return "title=" + first("TITLE") + "\nsource=" + source + "\n" + covers;
}

// The saved sound's tags as mutagen reads them; for an MP3 the ID3v2
// version and the title's encoding come first.
const char* const kMutagenLines = R"(
import base64, sys
import mutagen
from mutagen.flac import Picture
sound = mutagen.File(sys.argv[1])
tags, kind = sound.tags, type(sound).__name__
if kind == "MP3":
    print("id3=2.%d title-encoding=%d" % (tags.version[1], tags["TIT2"].encoding))
    title, source = tags["TIT2"].text[0], tags["WOAS"].url
    covers = [(p.mime, p.data) for p in tags.getall("APIC") if p.type == 3]
elif kind == "MP4":
    title = tags["\xa9nam"][0]
    source = bytes(tags["----:com.apple.iTunes:AUDIOSOURCEWEBPAGE"][0]).decode()
    covers = [({13: "image/jpeg", 14: "image/png"}[c.imageformat], bytes(c)) for c in tags.get("covr", [])]
else:
    title, source = tags["TITLE"][0], tags["AUDIOSOURCEWEBPAGE"][0]
    pictures = sound.pictures if kind == "FLAC" else [
        Picture(base64.b64decode(p)) for p in tags.get("METADATA_BLOCK_PICTURE", [])]
    covers = [(p.mime, p.data) for p in pictures if p.type == 3]
print("title=%s\nsource=%s" % (title, source))
for mime, data in covers:
    print("cover=%s %s" % (mime, data.hex()))
)";

std::string MutagenLines(const fs::path& path) {
    const ChildResult result = RunChild({.arguments = {"/usr/bin/python3", "-c", kMutagenLines, path.string()},
                                         .environment = {{"PYTHONIOENCODING", "utf-8"}}});
    return result.exitCode == 0 ? result.out : "mutagen failed: " + result.err;
}

// The MD5 of the audio packets of the file, as they are stored (ffmpeg).
std::string AudioDigest(const fs::path& path) {
    const ChildResult result = RunChild({.arguments = {"/usr/bin/ffmpeg", "-v", "error", "-i", path.string(), "-map",
                                                       "0:a", "-c", "copy", "-f", "md5", "-"}});
    return result.exitCode == 0 && result.out.starts_with("MD5=") ? result.out : "ffmpeg failed: " + result.err;
}

// The MPEG frames of an MP3: past its ID3v2 tags, before its ID3v1 tag.
std::string_view MpegFrames(std::string_view mp3) {
    while (mp3.size() >= 10 && mp3.starts_with("ID3")) {
        size_t size = 10;
        for (size_t i = 6; i < 10; ++i) size += size_t(static_cast<unsigned char>(mp3[i]) & 0x7F) << (7 * (9 - i));
        if ((mp3[5] & 0x10) != 0) size += 10;  // a footer
        mp3.remove_prefix(std::min(size, mp3.size()));
    }
    if (mp3.size() >= 128 && mp3.substr(mp3.size() - 128).starts_with("TAG")) mp3.remove_suffix(128);
    return mp3;
}

// Serves sound page 7 with the name, its sound as "/s/7.FORMAT" and its
// cover as "/c/7.jpg", which is not found when there is none.
void ServeSound(LoopbackSite& site, const std::string& format, const std::string& sound,
                const std::optional<std::string>& cover, const std::string& name = kName) {
    site.Serve("/sound/7", SoundPage(site.Address("/s/7." + format), "2", site.Address("/c/7.jpg"), name));
    site.Serve("/s/7." + format, sound);
    if (cover) site.Serve("/c/7.jpg", *cover);
}

class Tags : public CommandLine {
   protected:
    // Writes the served sound to a file of its own, for ffmpeg to read.
    fs::path Served(std::string_view sound, const std::string& format) {
        const fs::path path = media_.Path() / ("served." + format);
        Write(path, sound);
        return path;
    }

    // Expects the saved sound to carry the tags, read back by both readers,
    // and to hold the served audio.
    void ExpectTagged(const fs::path& saved, const std::string& served, const std::string& format,
                      const std::string& source, std::string_view mime, std::string_view cover) {
        const std::string lines = TagLines(kTitle, source, mime, cover);
        EXPECT_EQ(TagLibLines(saved), lines);
        const std::string mp3Lines = format == "mp3" ? "id3=2.4 title-encoding=3\n" : "";
        EXPECT_EQ(MutagenLines(saved), mp3Lines + lines);
        EXPECT_EQ(AudioDigest(saved), AudioDigest(Served(served, format)));
        if (format == "mp3") {
            EXPECT_TRUE(MpegFrames(Read(saved)) == MpegFrames(served));
        }
        // It records where it came from, and no room: that was the .part's.
        char link[512];
        EXPECT_GT(getxattr(saved.c_str(), "user.xdg.origin.url", link, sizeof link), 0);
        EXPECT_LT(getxattr(saved.c_str(), "user.varnoke.room", link, sizeof link), 0);
    }

    TemporaryDirectory media_;
};

// --- each format the site may serve, with a cover ---

struct FormatCase {
    const char* test;
    std::string format;
    std::vector<std::string> lameOptions;  // tags the served MP3 has already
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.test; }

class Formats : public Tags, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, CarryTheirNameCoverAndSource) {
    const FormatCase& c = GetParam();
    const std::string sound = MakeSound(media_.Path(), c.format, c.lameOptions);
    const std::string cover = MakePicture(media_.Path(), "jpg");
    LoopbackSite site;
    ServeSound(site, c.format, sound, cover);
    const ChildResult result = Run({"get", "--json", "-o", out_.Path().string(), site.Address("/sound/7")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string file = kTitle + "." + c.format;
    EXPECT_NE(result.out.find(R"("file":")" + file + R"(","cover_file":")" + kTitle + R"(.jpg","tagged":true})"),
              std::string::npos)
        << result.out;
    EXPECT_EQ(Names(out_.Path()), (std::set<std::string>{file, kTitle + ".jpg"}));
    ExpectTagged(out_.Path() / file, sound, c.format, site.Address("/sound/7"), "image/jpeg", cover);
    if (!c.lameOptions.empty()) {
        // The served tags are kept: the artist, and the ID3v1 tag as it was.
        ASSERT_TRUE(sound.substr(sound.size() - 128).starts_with("TAG"));
        EXPECT_EQ(Text(TagLib::FileRef((out_.Path() / file).c_str()).tag()->artist()), "Served Artist");
        EXPECT_TRUE(Read(out_.Path() / file).ends_with(sound.substr(sound.size() - 128)));
    }
}

INSTANTIATE_TEST_SUITE_P(Get, Formats,
                         ::testing::Values(FormatCase{"Mp3", "mp3", {}},
                                           FormatCase{"Mp3WithTagsOfItsOwn",
                                                      "mp3",
                                                      {"--add-id3v2", "--tt", "Served Title", "--ta", "Served Artist"}},
                                           FormatCase{"M4a", "m4a", {}}, FormatCase{"Flac", "flac", {}},
                                           FormatCase{"Ogg", "ogg", {}}),
                         [](const auto& info) { return std::string(info.param.test); });

// --- covers that are no JPEG, or none ---

struct CoverCase {
    const char* test;
    std::string picture;  // "jpg" or "png" made by ffmpeg, else served as it is; empty: not found
    std::string mime;     // the cover's type in the tags; empty: none
    int exitCode;
};

void PrintTo(const CoverCase& c, std::ostream* out) { *out << c.test; }

class Covers : public Tags, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(Covers, GoIntoTheTagsByWhatTheyHold) {
    const CoverCase& c = GetParam();
    const std::string sound = MakeSound(media_.Path(), "mp3");
    const std::string cover =
        c.picture == "jpg" || c.picture == "png" ? MakePicture(media_.Path(), c.picture) : c.picture;
    LoopbackSite site;
    // Every cover's address says JPEG.
    ServeSound(site, "mp3", sound, c.picture.empty() ? std::nullopt : std::optional(cover));
    const ChildResult result = Run({"get", "--json", "-o", out_.Path().string(), site.Address("/sound/7")});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    if (c.exitCode != 0) {
        EXPECT_EQ(result.err, site.Address("/sound/7") + ": HTTP status 404\n");
    }
    ExpectTagged(out_.Path() / (kTitle + ".mp3"), sound, "mp3", site.Address("/sound/7"), c.mime, cover);
}

INSTANTIATE_TEST_SUITE_P(Get, Covers,
                         ::testing::Values(CoverCase{"PngNamedJpg", "png", "image/png", 0},
                                           CoverCase{"Html", "<html><body>no picture</body></html>", "", 0},
                                           CoverCase{"NotFound", "", "", 1}),
                         [](const auto& info) { return std::string(info.param.test); });

// --- what is saved as it was served ---

TEST_F(Tags, NoTagsSavesTheSoundAsServed) {
    const std::string sound = MakeSound(media_.Path(), "mp3", {"--add-id3v2", "--tt", "Served Title"});
    LoopbackSite site;
    ServeSound(site, "mp3", sound, MakePicture(media_.Path(), "jpg"));
    const ChildResult result =
        Run({"get", "--no-tags", "--json", "-o", out_.Path().string(), site.Address("/sound/7")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find(R"("tagged":false})"), std::string::npos) << result.out;
    EXPECT_TRUE(Read(out_.Path() / (kTitle + ".mp3")) == sound);
}

TEST_F(Tags, AFileThatIsNoSoundIsSavedUntaggedWithAWarning) {
    const std::string page = "<html><body>not a sound</body></html>";
    LoopbackSite site;
    ServeSound(site, "mp3", page, MakePicture(media_.Path(), "jpg"), "雨");
    for (const auto& [language, warning] : std::vector<std::pair<std::string, std::string>>{
             {"C.UTF-8",
              "雨.mp3 is saved untagged: not a sound file that tags can be written into (MP3, M4A, FLAC, Ogg)\n"},
             {"zh_CN.UTF-8", "雨.mp3 已保存，未写入标签：不是可写入标签的声音文件（MP3、M4A、FLAC、Ogg）\n"}}) {
        const fs::path directory = out_.Path() / language;
        const ChildResult result =
            Run({"get", "--json", "-o", directory.string(), site.Address("/sound/7")}, {}, {{"LANG", language}});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, warning);
        EXPECT_NE(result.out.find(R"("file":"雨.mp3","cover_file":"雨.jpg","tagged":false})"), std::string::npos)
            << result.out;
        EXPECT_EQ(Read(directory / "雨.mp3"), page);
    }
}

// --- tagged once: skipped, resumed, and after a tagging that broke off ---

TEST_F(Tags, ASoundAlreadyThereIsNotTaggedAgainAndAResumedOneOnce) {
    const std::string sound = MakeSound(media_.Path(), "mp3");
    const std::string cover = MakePicture(media_.Path(), "jpg");
    LoopbackSite site;
    ServeSound(site, "mp3", sound, cover);
    const fs::path saved = out_.Path() / (kTitle + ".mp3");
    ASSERT_EQ(Run({"get", "-o", out_.Path().string(), site.Address("/sound/7")}).exitCode, 0);
    const std::string tagged = Read(saved);
    const ChildResult again = Run({"get", "--json", "-o", out_.Path().string(), site.Address("/sound/7")});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find(R"("tagged":false})"), std::string::npos) << again.out;
    EXPECT_TRUE(Read(saved) == tagged);
    EXPECT_EQ(site.Requests("/s/7.mp3"), 1);

    // Half of the sound was fetched before: the rest is, and the whole tagged.
    fs::remove(saved);
    WriteFrom(out_.Path() / (kTitle + ".mp3.part"), sound.substr(0, sound.size() / 2), site.Address("/s/7.mp3"));
    const ChildResult resumed = Run({"get", "-o", out_.Path().string(), site.Address("/sound/7")});
    ASSERT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(site.RequestsFor("/s/7.mp3").back().HeaderValue("Range"),
              "bytes=" + std::to_string(sound.size() / 2) + "-");
    ExpectTagged(saved, sound, "mp3", site.Address("/sound/7"), "image/jpeg", cover);
    EXPECT_EQ(Names(out_.Path()), (std::set<std::string>{kTitle + ".mp3", kTitle + ".jpg"}));
}

TEST_F(Tags, ATaggingThatBrokeOffLeavesAPartTheNextRunCompletes) {
    // A served tag: the tagged sound goes to a file of its own, which the
    // file size limit cuts short; no tag: the tag goes into the room left
    // before the sound in its .part, here as a run that stopped while
    // writing it left it.
    for (const bool servedTag : {true, false}) {
        SCOPED_TRACE(servedTag);
        fs::remove_all(out_.Path());
        fs::create_directories(out_.Path());
        const std::string sound =
            MakeSound(media_.Path(), "mp3",
                      servedTag ? std::vector<std::string>{"--add-id3v2", "--tt", "Old"} : std::vector<std::string>{});
        const std::string cover = MakePicture(media_.Path(), "jpg");
        LoopbackSite site;
        ServeSound(site, "mp3", sound, cover);
        const fs::path part = out_.Path() / (kTitle + ".mp3.part");
        if (servedTag) {
            ChildOptions options = Options({"get", "-o", out_.Path().string(), site.Address("/sound/7")});
            options.fileSizeLimit = long(sound.size());
            const ChildResult cut = Child(options).Wait();
            EXPECT_EQ(cut.exitCode, 1);
            EXPECT_EQ(cut.err, site.Address("/sound/7") + ": cannot write " +
                                   (out_.Path() / (kTitle + ".mp3")).string() + ": File too large\n");
            EXPECT_TRUE(Read(part) == sound);
        } else {
            const std::string room(5000, 'x');
            WriteFrom(part, room + sound, site.Address("/s/7.mp3"));
            ASSERT_EQ(setxattr(part.c_str(), "user.varnoke.room", "5000", 4, 0), 0);
        }
        const std::set<std::string> before =
            servedTag ? std::set<std::string>{kTitle + ".mp3.part", kTitle + ".jpg"} : std::set{kTitle + ".mp3.part"};
        EXPECT_EQ(Names(out_.Path()), before);
        const ChildResult completed = Run({"get", "-o", out_.Path().string(), site.Address("/sound/7")});
        ASSERT_EQ(completed.exitCode, 0) << completed.err;
        EXPECT_EQ(site.RequestsFor("/s/7.mp3").back().HeaderValue("Range"),
                  "bytes=" + std::to_string(sound.size()) + "-");
        ExpectTagged(out_.Path() / (kTitle + ".mp3"), sound, "mp3", site.Address("/sound/7"), "image/jpeg", cover);
        EXPECT_EQ(Names(out_.Path()), (std::set<std::string>{kTitle + ".mp3", kTitle + ".jpg"}));
    }
}

TEST_F(Tags, WithoutExtendedAttributesTheTaggedSoundRecordsItsOriginBesideIt) {
    // ramfs, as in the untagged case: one sound tagged in the room before
    // it, one with a served tag written to a file of its own.
    if (RunChild({.arguments = {"/usr/bin/unshare", "-Urm", "/bin/true"}}).exitCode != 0)
        GTEST_SKIP() << "no user namespaces here";
    LoopbackSite site;
    site.Serve("/sound/1", SoundPage(site.Address("/s/1.mp3"), "2", "", "一"));
    site.Serve("/sound/2", SoundPage(site.Address("/s/2.mp3"), "2", "", "二"));
    site.Serve("/s/1.mp3", MakeSound(media_.Path(), "mp3"));
    site.Serve("/s/2.mp3", MakeSound(media_.Path(), "mp3", {"--add-id3v2", "--tt", "Old"}));
    const std::string script =
        "mount -t ramfs none \"$0\" && cd \"$0\" && \"$1\" get --json \"$2\" \"$3\" && \"$1\" get -q \"$2\" \"$3\" && "
        "ls -A && cat .一.mp3.origin .二.mp3.origin && \"$4\" -c \"$5\" 一.mp3 && \"$4\" -c \"$5\" 二.mp3";
    const ChildResult result = RunChild(
        {.arguments = {"/usr/bin/unshare", "-Urm", "/bin/sh", "-c", script, out_.Path().string(), VARNOKE_EXECUTABLE,
                       site.Address("/sound/1"), site.Address("/sound/2"), "/usr/bin/python3", kMutagenLines},
         .environment = {{"XDG_DATA_HOME", (home_.Path() / "data").string()}, {"PYTHONIOENCODING", "utf-8"}}});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string lines = "id3=2.4 title-encoding=3\ntitle=一\nsource=" + site.Address("/sound/1") + "\n";
    EXPECT_TRUE(result.out.ends_with(".一.mp3.origin\n.二.mp3.origin\n一.mp3\n二.mp3\n" + site.Address("/s/1.mp3") +
                                     "\n\n" + site.Address("/s/2.mp3") + "\n\n" + lines +
                                     "id3=2.4 title-encoding=3\ntitle=二\nsource=" + site.Address("/sound/2") + "\n"))
        << result.out;
    EXPECT_EQ(site.Requests("/s/1.mp3"), 1);
}

}  // namespace
