#include "cli/tags.h"

#include <sys/stat.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/taglib.h>
#include <taglib/tdebuglistener.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tiostream.h>
#include <taglib/urllinkframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

#include "runtime/files.h"

namespace {

// TagLib 2 counts positions in offset_t and sizes in size_t where 1.13
// takes long and unsigned long.
#if TAGLIB_MAJOR_VERSION >= 2
using StreamOffset = TagLib::offset_t;  // seek, tell, length, truncate
using StreamStart = TagLib::offset_t;   // where insert and removeBlock start
using StreamSize = size_t;              // how much readBlock, insert and removeBlock take
#else
using StreamOffset = long;
using StreamStart = unsigned long;
using StreamSize = unsigned long;
#endif

constexpr std::string_view kSourceKey = "AUDIOSOURCEWEBPAGE";
// Room left before an MP3 beyond what its tags take: for the frames'
// headers, and as padding for later edits.
constexpr int64_t kSpareRoom = 4096;
constexpr int64_t kId3v2HeaderSize = 10;
// ID3v2 sizes are four 7-bit bytes.
constexpr int64_t kLargestId3v2Size = (int64_t(1) << 28) - 1;

// The downloaded file as TagLib edits it, the file itself untouched: the
// bytes in order, as pieces that are either a stretch of the file or bytes
// of TagLib's. Inserting or removing bytes only changes the list.
class EditedFile : public TagLib::IOStream {
   public:
    // The `size` bytes of the file from `from` on.
    EditedFile(int fd, int64_t from, int64_t size) : fd_(fd), length_(size) {
        if (size > 0) pieces_.push_back({.at = 0, .size = size, .from = from});
    }

    TagLib::FileName name() const override { return "sound"; }
    bool readOnly() const override { return false; }
    bool isOpen() const override { return true; }
    void clear() override {}
    StreamOffset tell() const override { return StreamOffset(position_); }
    StreamOffset length() override { return StreamOffset(length_); }

    void seek(StreamOffset offset, Position from = Beginning) override {
        const int64_t base = from == Beginning ? 0 : from == Current ? position_ : length_;
        if (base + int64_t(offset) >= 0) position_ = base + int64_t(offset);
    }

    TagLib::ByteVector readBlock(StreamSize length) override {
        const int64_t wanted = std::clamp<int64_t>(length_ - position_, 0, int64_t(length));
        TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
        int64_t done = 0;
        for (size_t i = PieceAt(position_); done < wanted && i < pieces_.size(); ++i) {
            const Piece& piece = pieces_[i];
            const int64_t skip = position_ + done - piece.at;
            const int64_t count = std::min(piece.size - skip, wanted - done);
            char* into = block.data() + done;
            if (piece.from < 0) {
                std::copy_n(piece.bytes.data() + skip, count, into);
            } else if (const ssize_t got = pread(fd_, into, size_t(count), piece.from + skip); got != count) {
                failed_ = got < 0 ? errno : EIO;  // EIO: the file is shorter than it was
                break;
            }
            done += count;
        }
        block.resize(static_cast<unsigned int>(done));
        position_ += done;
        return block;
    }

    void writeBlock(const TagLib::ByteVector& data) override {
        Replace(position_, std::min<int64_t>(data.size(), length_ - position_), data);
        position_ += data.size();
    }
    void insert(const TagLib::ByteVector& data, StreamStart start, StreamSize replace) override {
        Replace(int64_t(start), int64_t(replace), data);
    }
    void removeBlock(StreamStart start, StreamSize length) override {
        Replace(int64_t(start), int64_t(length), TagLib::ByteVector());
    }
    void truncate(StreamOffset length) override {
        if (length < length_)
            Replace(length, length_ - length, TagLib::ByteVector());
        else
            Replace(length_, 0, TagLib::ByteVector(static_cast<unsigned int>(length - length_), '\0'));
    }

    // Writes the edited bytes to `output`; false when a read or a write
    // failed, errno telling why.
    bool WriteTo(int output) const {
        if (failed_ != 0) {
            errno = failed_;
            return false;
        }
        for (const Piece& piece : pieces_) {
            if (piece.from < 0 ? !WriteAll(output, piece.bytes) : !CopyBytes(fd_, piece.from, piece.size, output))
                return false;
        }
        return true;
    }

   private:
    struct Piece {
        int64_t at;  // where it starts in the edited bytes
        int64_t size;
        int64_t from;         // where it starts in the file; -1 for bytes of TagLib's
        std::string bytes{};  // those bytes
    };

    // The index of the piece that holds the position; pieces_.size() past the end.
    size_t PieceAt(int64_t position) const {
        const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), position,
                                            [](int64_t at, const Piece& piece) { return at < piece.at; });
        const size_t index = size_t(after - pieces_.begin());
        if (index == 0) return pieces_.size();
        const Piece& piece = pieces_[index - 1];
        return position < piece.at + piece.size ? index - 1 : pieces_.size();
    }

    // Makes a piece start at the position (which must be within the bytes)
    // and gives its index.
    size_t SplitAt(int64_t position) {
        if (position >= length_) return pieces_.size();
        const size_t index = PieceAt(position);
        Piece& piece = pieces_[index];
        const int64_t head = position - piece.at;
        if (head == 0) return index;
        Piece tail{.at = position, .size = piece.size - head, .from = piece.from < 0 ? -1 : piece.from + head};
        if (piece.from < 0) {
            tail.bytes = piece.bytes.substr(size_t(head));
            piece.bytes.resize(size_t(head));
        }
        piece.size = head;
        pieces_.insert(pieces_.begin() + std::ptrdiff_t(index) + 1, std::move(tail));
        return index + 1;
    }

    // Replaces `count` bytes from `start` with the data.
    void Replace(int64_t start, int64_t count, const TagLib::ByteVector& data) {
        start = std::clamp<int64_t>(start, 0, length_);
        count = std::clamp<int64_t>(count, 0, length_ - start);
        const size_t first = SplitAt(start);
        const size_t end = SplitAt(start + count);
        pieces_.erase(pieces_.begin() + std::ptrdiff_t(first), pieces_.begin() + std::ptrdiff_t(end));
        size_t after = first;
        if (!data.isEmpty()) {
            pieces_.insert(
                pieces_.begin() + std::ptrdiff_t(first),
                Piece{.at = start, .size = data.size(), .from = -1, .bytes = std::string(data.data(), data.size())});
            ++after;
        }
        const int64_t shift = int64_t(data.size()) - count;
        if (shift != 0)
            for (size_t i = after; i < pieces_.size(); ++i) pieces_[i].at += shift;
        length_ += shift;
    }

    int fd_;
    int64_t length_;
    int64_t position_ = 0;
    int failed_ = 0;
    std::vector<Piece> pieces_;
};

// TagLib's messages about the files it reads are not the user's business.
class Silence : public TagLib::DebugListener {
   public:
    void printMessage(const TagLib::String&) override {}
};

void SilenceTagLib() {
    static std::once_flag once;
    std::call_once(once, [] {
        static Silence silence;
        TagLib::setDebugListener(&silence);
    });
}

TagLib::String Utf8(std::string_view text) { return {std::string(text), TagLib::String::UTF8}; }

TagLib::ByteVector Bytes(std::string_view bytes) { return {bytes.data(), static_cast<unsigned int>(bytes.size())}; }

void SetId3v2Tags(TagLib::ID3v2::Tag& tag, const SoundTags& tags) {
    using namespace TagLib::ID3v2;
    if (!tags.title.empty()) {
        tag.removeFrames("TIT2");
        auto* title = new TextIdentificationFrame("TIT2", TagLib::String::UTF8);
        title->setText(Utf8(tags.title));
        tag.addFrame(title);
    }
    if (!tags.source.empty()) {
        tag.removeFrames("WOAS");
        auto* source = new UrlLinkFrame("WOAS");
        source->setUrl(TagLib::String(LinkText(tags.source)));
        tag.addFrame(source);
    }
    const std::string_view type = PictureType(tags.cover);
    if (type.empty()) return;
    const FrameList pictures = tag.frameList("APIC");
    for (Frame* frame : pictures) {
        const auto* picture = dynamic_cast<AttachedPictureFrame*>(frame);
        if (picture != nullptr && picture->type() == AttachedPictureFrame::FrontCover) tag.removeFrame(frame);
    }
    auto* cover = new AttachedPictureFrame;
    cover->setTextEncoding(TagLib::String::UTF8);
    cover->setType(AttachedPictureFrame::FrontCover);
    cover->setMimeType(TagLib::String(std::string(type)));
    cover->setPicture(Bytes(tags.cover));
    tag.addFrame(cover);
}

// A FLAC picture block of the cover, or null when it is not a picture.
TagLib::FLAC::Picture* FrontCover(const SoundTags& tags) {
    const std::string_view type = PictureType(tags.cover);
    if (type.empty()) return nullptr;
    auto* cover = new TagLib::FLAC::Picture;
    cover->setType(TagLib::FLAC::Picture::FrontCover);
    cover->setMimeType(TagLib::String(std::string(type)));
    cover->setData(Bytes(tags.cover));
    return cover;
}

// The pictures of a Xiph comment or a FLAC file: the front cover replaced.
template <typename Holder>
void SetFrontCover(Holder& holder, const SoundTags& tags) {
    TagLib::FLAC::Picture* cover = FrontCover(tags);
    if (cover == nullptr) return;
    for (TagLib::FLAC::Picture* picture : holder.pictureList())
        if (picture->type() == TagLib::FLAC::Picture::FrontCover) holder.removePicture(picture);
    holder.addPicture(cover);
}

void SetXiphFields(TagLib::Ogg::XiphComment& comment, const SoundTags& tags) {
    if (!tags.title.empty()) comment.addField("TITLE", Utf8(tags.title));
    if (!tags.source.empty()) comment.addField(std::string(kSourceKey), Utf8(tags.source));
}

void SetMp4Tags(TagLib::MP4::Tag& tag, const SoundTags& tags) {
    if (!tags.title.empty()) tag.setItem("\251nam", TagLib::StringList(Utf8(tags.title)));
    if (!tags.source.empty())
        tag.setItem("----:com.apple.iTunes:" + std::string(kSourceKey), TagLib::StringList(Utf8(tags.source)));
    const std::string_view type = PictureType(tags.cover);
    if (type.empty()) return;
    const auto format = type == "image/png" ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG;
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(format, Bytes(tags.cover)));
    tag.setItem("covr", TagLib::MP4::Item(covers));
}

// Whether the stream is of the kind, read from its start.
template <typename Kind>
bool IsKind(EditedFile& file) {
    file.seek(0);
    const bool is = Kind::isSupported(&file);
    file.seek(0);
    return is;
}

// The kind of file on the stream, without its audio properties. TagLib
// 1.13 takes the ID3v2 frame factory first where a kind may hold ID3v2
// tags; TagLib 2 takes it last, when given.
template <typename Kind>
std::unique_ptr<Kind> Open(EditedFile& file) {
    using TagLib::AudioProperties;
    if constexpr (std::is_constructible_v<Kind, TagLib::IOStream*, bool, AudioProperties::ReadStyle>)
        return std::make_unique<Kind>(&file, false, AudioProperties::Fast);
    else
        return std::make_unique<Kind>(&file, TagLib::ID3v2::FrameFactory::instance(), false, AudioProperties::Fast);
}

// The size a syncsafe ID3v2 number of four bytes gives; -1 when a byte has
// its high bit set.
int64_t SyncsafeNumber(std::string_view bytes) {
    int64_t number = 0;
    for (const char c : bytes.substr(0, 4)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80) return -1;
        number = number << 7 | byte;
    }
    return number;
}

std::string SyncsafeBytes(int64_t number) {
    std::string bytes(4, '\0');
    for (int i = 3; i >= 0; --i, number >>= 7) bytes[size_t(i)] = char(number & 0x7F);
    return bytes;
}

// The frames of an ID3v2.4 tag that TagLib rendered: what follows its
// header up to its padding.
std::string_view FramesOf(const TagLib::ByteVector& rendered) {
    const std::string_view tag(rendered.data(), rendered.size());
    size_t end = size_t(kId3v2HeaderSize);
    while (end + 10 <= tag.size() && tag[end] != '\0') {
        const int64_t size = SyncsafeNumber(tag.substr(end + 4, 4));
        if (size < 0 || end + 10 + size_t(size) > tag.size()) break;
        end += 10 + size_t(size);
    }
    return tag.substr(size_t(kId3v2HeaderSize), end - size_t(kId3v2HeaderSize));
}

// The ID3v2.4 tag to write into the room before an MP3 that has none:
// the frames, then padding up to exactly `room` bytes; nothing when they
// do not fit.
std::optional<std::string> TagForRoom(std::string_view frames, int64_t room) {
    const int64_t padding = room - kId3v2HeaderSize - int64_t(frames.size());
    if (padding < 0 || room - kId3v2HeaderSize > kLargestId3v2Size) return std::nullopt;
    std::string tag = "ID3\x04";
    tag.append(2, '\0');  // revision 0, no flags
    tag += SyncsafeBytes(room - kId3v2HeaderSize);
    tag += frames;
    tag.append(size_t(padding), '\0');
    return tag;
}

// Whether the head is the start of an MP3 without an ID3v2 tag: an MPEG
// audio frame header, with the sync bits, and a version, a layer, a bitrate
// and a sample rate that are not reserved.
bool StartsPlainMp3(std::string_view head) {
    if (head.size() < 4) return false;
    const auto byte = [head](size_t i) { return static_cast<unsigned char>(head[i]); };
    return byte(0) == 0xFF && (byte(1) & 0xE0) == 0xE0 && (byte(1) & 0x18) != 0x08 && (byte(1) & 0x06) != 0 &&
           (byte(2) & 0xF0) != 0xF0 && (byte(2) & 0x0C) != 0x0C;
}

// Sets the tags of an Ogg file in the edited file: its Xiph comment.
template <typename Kind>
bool SetOggTags(EditedFile& file, const SoundTags& tags) {
    const auto ogg = Open<Kind>(file);
    if (!ogg->isValid() || ogg->tag() == nullptr) return false;
    SetXiphFields(*ogg->tag(), tags);
    SetFrontCover(*ogg->tag(), tags);
    return ogg->save();
}

// Sets the tags in the edited file, or, for an MP3 given room before it,
// gives in `inRoom` the tag to write there instead. False when it is no
// sound TagLib tags, or TagLib could not write the tags.
bool SetTags(EditedFile& file, int64_t room, const SoundTags& tags, std::string& inRoom) {
    using namespace TagLib;
    if (IsKind<MP4::File>(file)) {
        const auto mp4 = Open<MP4::File>(file);
        if (!mp4->isValid() || mp4->tag() == nullptr) return false;
        SetMp4Tags(*mp4->tag(), tags);
        return mp4->save();
    }
    if (IsKind<FLAC::File>(file)) {
        const auto flac = Open<FLAC::File>(file);
        if (!flac->isValid()) return false;
        SetXiphFields(*flac->xiphComment(true), tags);
        SetFrontCover(*flac, tags);
        return flac->save();
    }
    if (IsKind<Ogg::Vorbis::File>(file)) return SetOggTags<Ogg::Vorbis::File>(file, tags);
    if (IsKind<Ogg::Opus::File>(file)) return SetOggTags<Ogg::Opus::File>(file, tags);
    if (IsKind<MPEG::File>(file)) {
        const auto mpeg = Open<MPEG::File>(file);
        if (!mpeg->isValid()) return false;
        const bool served = mpeg->hasID3v2Tag();
        ID3v2::Tag& tag = *mpeg->ID3v2Tag(true);
        SetId3v2Tags(tag, tags);
        if (room > 0 && !served) {
            const ByteVector rendered = tag.render(ID3v2::v4);
            if (std::optional<std::string> head = TagForRoom(FramesOf(rendered), room)) {
                inRoom = std::move(*head);
                return true;
            }
        }
        // The ID3v1 and APE tags stay as they are: ID3v1 holds Latin-1 only.
        return mpeg->save(MPEG::File::ID3v2, File::StripNone, ID3v2::v4, File::DoNotDuplicate);
    }
    return false;
}

}  // namespace

std::string_view PictureType(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
    return {};
}

std::string LinkText(std::string_view address) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte < 0x7F) {
            text += c;
        } else {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 0xF];
        }
    }
    return text;
}

int64_t RoomForTags(std::string_view head, const SoundTags& tags) {
    if (!StartsPlainMp3(head)) return 0;
    // A link may grow three times when its bytes are percent-encoded.
    const int64_t cover = PictureType(tags.cover).empty() ? 0 : int64_t(tags.cover.size());
    return kSpareRoom + int64_t(tags.title.size() + 3 * tags.source.size()) + cover;
}

TagWriting WriteTaggedSound(int part, int64_t room, int output, const SoundTags& tags) {
    SilenceTagLib();
    struct stat status;
    if (fstat(part, &status) != 0) return TagWriting::kFailed;
    EditedFile file(part, room, status.st_size - room);
    std::string inRoom;
    if (!SetTags(file, room, tags, inRoom)) return TagWriting::kUnknown;
    if (!inRoom.empty()) {
        const bool written = lseek(part, 0, SEEK_SET) == 0 && WriteAll(part, inRoom);
        return written ? TagWriting::kInRoom : TagWriting::kFailed;
    }
    return file.WriteTo(output) ? TagWriting::kWritten : TagWriting::kFailed;
}
