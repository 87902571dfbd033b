#include "platform/media/TagReader.h"
#include "platform/media/LegacyText.h"
#include "platform/media/MediaFile.h"
#include "platform/media/NativePath.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/tbytevectorstream.h>
#include <QRegularExpression>
#include <mutex>
#include <string_view>

namespace platform {
namespace {

TagLib::String legacyString(const TagLib::ByteVector& data) {
    const std::string utf8 = decodeLegacyText(std::string_view(data.data(), data.size()));
    return TagLib::String(utf8, TagLib::String::UTF8);
}

// An ID3v1 field is fixed-width, padded with spaces or NULs: only that padding goes (the
// decoding ends at the first NUL). Leading spaces are the writer's and stay.
std::string withoutId3v1Padding(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

class Id3v1Text : public TagLib::ID3v1::StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        const std::string utf8 =
            withoutId3v1Padding(decodeLegacyText(std::string_view(data.data(), data.size())));
        return TagLib::String(utf8, TagLib::String::UTF8);
    }
};

class Id3v2Latin1Text : public TagLib::ID3v2::Latin1StringHandler {
public:
    TagLib::String parse(const TagLib::ByteVector& data) const override {
        return legacyString(data);
    }
};

// TagLib keeps the handlers in globals and never deletes them.
void installLegacyTextHandlers() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const Id3v1Text id3v1;
        static const Id3v2Latin1Text id3v2;
        TagLib::ID3v1::Tag::setStringHandler(&id3v1);
        TagLib::ID3v2::Tag::setLatin1StringHandler(&id3v2);
    });
}

// As stored: an ID3v2 text of spaces is a text; only one of length zero counts as empty.
QString toQString(const TagLib::String& s) {
    return QString::fromStdString(s.to8Bit(true));
}

// TagLib reads an ID3v1 comment without a track number past its string handler, so that
// one field is decoded here from the raw tag.
QString id3v1Comment(const std::string& compactTags) {
    if (compactTags.size() < 128) {
        return {};
    }
    const std::string_view v1 = std::string_view(compactTags).substr(compactTags.size() - 128);
    if (v1.substr(0, 3) != "TAG") {
        return {};
    }
    const bool hasTrack = v1[125] == '\0' && v1[126] != '\0';
    return QString::fromStdString(
        withoutId3v1Padding(decodeLegacyText(v1.substr(97, hasTrack ? 28 : 30))));
}

// The size of an ID3v2 tag from its header, header included; 0 when it is not one.
qint64 id3v2TagSize(const char* header) {
    if (std::string_view(header, 3) != "ID3") {
        return 0;
    }
    qint64 size = 0;
    for (int i = 6; i < 10; ++i) {
        size = (size << 7) | (static_cast<unsigned char>(header[i]) & 0x7f);
    }
    return size + 10;
}

}  // namespace

std::optional<EmbeddedPicture> readEmbeddedPicture(const QString& path, qint64 largestBytes) {
    // The file is opened once, for reading only, and its tag is parsed from memory. The
    // frames of a tag are read whole: a tag far larger than a picture may be is not.
    constexpr qint64 kOtherFrames = 1 << 20;
    const MediaFile media = MediaFile::open(nativePath(path).toStdString());
    char header[10];
    if (!media.isOpen() || media.readAt(0, header, sizeof header) < qint64{sizeof header}) {
        return std::nullopt;
    }
    const qint64 tagSize = id3v2TagSize(header);
    if (tagSize == 0 || tagSize > largestBytes + kOtherFrames) {
        return std::nullopt;
    }
    TagLib::ByteVector bytes(static_cast<unsigned>(tagSize), '\0');
    if (media.readAt(0, bytes.data(), tagSize) < tagSize) {
        return std::nullopt;
    }
    installLegacyTextHandlers();
    TagLib::ByteVectorStream stream(bytes);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    const TagLib::ID3v2::Tag* tag = file.isValid() ? file.ID3v2Tag() : nullptr;
    if (!tag) {
        return std::nullopt;
    }
    const TagLib::ID3v2::AttachedPictureFrame* chosen = nullptr;
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture) {
            continue;
        }
        if (!chosen || (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover &&
                        chosen->type() != TagLib::ID3v2::AttachedPictureFrame::FrontCover)) {
            chosen = picture;
        }
    }
    if (!chosen || chosen->picture().isEmpty() ||
        static_cast<qint64>(chosen->picture().size()) > largestBytes) {
        return std::nullopt;
    }
    const TagLib::ByteVector data = chosen->picture();
    return EmbeddedPicture{QByteArray::fromStdString(chosen->mimeType().to8Bit()),
                           QByteArray(data.data(), static_cast<qsizetype>(data.size()))};
}

QString genreName(const QString& raw) {
    static const QRegularExpression numeric(QStringLiteral("^\\((\\d+)\\)(.*)$|^(\\d+)$"));
    const auto match = numeric.match(raw);
    if (!match.hasMatch()) {
        return raw;
    }
    const QString refined = match.captured(2).trimmed();
    if (!refined.isEmpty() && !refined.startsWith(QLatin1Char('('))) {
        return refined;
    }
    const QString number = match.captured(1).isEmpty() ? match.captured(3) : match.captured(1);
    const TagLib::String name = TagLib::ID3v1::genre(number.toInt());
    return name.isEmpty() ? raw : toQString(name);
}

TrackTags readTrackTags(const std::string& compactTags) {
    TrackTags tags;
    if (compactTags.empty()) {
        return tags;
    }
    installLegacyTextHandlers();
    TagLib::ByteVector bytes(compactTags.data(), static_cast<unsigned>(compactTags.size()));
    TagLib::ByteVectorStream stream(bytes);
    TagLib::MPEG::File file(&stream, TagLib::ID3v2::FrameFactory::instance(), false);
    if (!file.isValid() || !file.tag()) {
        return tags;
    }
    const TagLib::Tag* tag = file.tag();
    tags.album = toQString(tag->album());
    tags.title = toQString(tag->title());
    tags.artist = toQString(tag->artist());
    tags.comment = toQString(tag->comment());
    const TagLib::ID3v2::Tag* v2 = file.ID3v2Tag();
    if (file.hasID3v1Tag() && (!v2 || v2->comment().isEmpty())) {
        tags.comment = id3v1Comment(compactTags);
    }
    tags.genre = genreName(toQString(tag->genre()));
    if (tag->year() > 0) {
        tags.year = QString::number(tag->year());
    }
    return tags;
}

}  // namespace platform
