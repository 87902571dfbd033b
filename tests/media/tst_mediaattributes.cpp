// Opening files and what the player answers about them: the type from the content, the
// tags in every encoding, the bitrate and the length.
#include "MediaTestSupport.h"
#include "platform/media/FileTypeProbe.h"
#include "platform/media/LegacyText.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/NativePath.h"
#include "platform/media/TagCompactor.h"
#include "platform/media/TagReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <condition_variable>
#include <mutex>
#include <thread>

using platform::MediaPlayer;
using namespace mediatest;

// Runs the media player and its tag, type and text helpers against fixture files and hand-built
// bytes, and compares their answers with fixed values or with what a reference decode of the same
// file gives. Qt Test runs each private slot as a test, calling the slot of the same name ending
// in _data first to fill the rows that QFETCH reads by column name. Most player tests open through
// one shared helper and then read properties. A length may be settled only by a later scan, so
// those tests keep the event loop turning until "Duration" reads as read-only. The tests share no
// state: each builds its own player, and its own temporary folder where it needs one.
class MediaAttributesTest : public QObject {
    Q_OBJECT

    // An ID3v2.3 tag of Latin-1 text frames, id and text each.
    static QByteArray id3v2(const QList<QPair<QByteArray, QByteArray>>& textFrames) {
        QByteArray body;
        for (const auto& [id, text] : textFrames) {
            // The leading zero byte is the frame's encoding marker for Latin-1. It counts towards
            // the frame size, so the text "  Spaced  " of 10 bytes gives a size of 11, and an
            // empty text still gives a frame of one byte.
            const QByteArray data = QByteArray(1, '\0') + text;
            const auto size = static_cast<uint32_t>(data.size());
            body += id;
            // Version 2.3 stores a frame size as plain big-endian, eight bits to a byte. One
            // operand has to be a QByteArray: char added to char would be integer arithmetic, not
            // four bytes in a row.
            body +=
                char(size >> 24) + QByteArray(1, char(size >> 16)) + char(size >> 8) + char(size);
            // Two zero flag bytes end the ten-byte frame header; the data follows directly.
            body += QByteArray(2, '\0') + data;
        }
        const auto size = static_cast<uint32_t>(body.size());
        // The length is passed explicitly because the header holds zero bytes, at which the
        // constructor without a length would stop.
        QByteArray tag("ID3\x03\x00\x00", 6);
        // Unlike the frame sizes, the tag size carries seven bits to a byte with the top bit
        // clear, most significant first. A body of 200 bytes is written as 00 00 01 48, since 200
        // = 1 * 128 + 72. The ten header bytes are not counted in it.
        for (int shift : {21, 14, 7, 0}) {
            tag += char((size >> shift) & 0x7F);
        }
        return tag + body;
    }
    // An ID3v1 tag; each field is written as given, the rest of its width left as `pad`.
    static QByteArray id3v1(const QByteArray& title, const QByteArray& comment, char pad) {
        // Appends a whole width of padding and then cuts, so short, empty and overlong texts all
        // come out at exactly `width` bytes.
        const auto field = [pad](const QByteArray& text, int width) {
            return (text + QByteArray(width, pad)).left(width);
        };
        // The widths have to add up to 128, the fixed size of an ID3v1 tag: 3 + 30 + 30 + 30 + 4 +
        // 30 + 1. The last byte is the genre, and 0xff stands for none.
        return "TAG" + field(title, 30) + field("Artist", 30) + field("", 30) + field("1999", 4) +
               field(comment, 30) + QByteArray(1, '\xff');
    }

    // Opens the way the rest of the program does: URL, one round of events, then reads.
    static void openLikeTheProgram(MediaPlayer& player, const QString& path) {
        // Has to precede setUrl, so that opening doesn't begin playback; the tests that follow
        // rely on the player being stopped.
        player.setAutoStart(false);
        player.setUrl(path);
        QCoreApplication::processEvents();
    }

private slots:
    // An empty type in a row means the player must not take the file for audio, whatever its name
    // ends in. The rows pair misleading names with real content in both directions: an MP3 named
    // .dat is "mp3", while a WAV named .mp3 has no type.
    void fileTypeComesFromContent_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileType");
        QTest::newRow("CBR with ID3v2") << "tone-3s.mp3"
                                        << "mp3";
        QTest::newRow("no tags") << "notags-2s.mp3"
                                 << "mp3";
        QTest::newRow("MP3 named .dat") << "real-song.dat"
                                        << "mp3";
        QTest::newRow("VBR without Xing") << "vbr-noxing.mp3"
                                          << "mp3";
        QTest::newRow("free format") << "freeformat.mp3"
                                     << "mp3";
        QTest::newRow("MPEG-2.5 8 kHz mono") << "mpeg25-8k.mp3"
                                             << "mp3";
        QTest::newRow("8 MB picture") << "big-picture.mp3"
                                      << "mp3";
        QTest::newRow("tag size beyond the file") << "huge-tag.mp3"
                                                  << "mp3";
        QTest::newRow("junk in the middle") << "junk-middle.mp3"
                                            << "mp3";
        QTest::newRow("truncated") << "truncated.mp3"
                                   << "mp3";
        QTest::newRow("rate changes") << "ratechange.mp3"
                                      << "mp3";
        QTest::newRow("Layer II") << "layer2.mp2"
                                  << "mp2";
        QTest::newRow("WAV named .mp3") << "wave.mp3"
                                        << "";
        QTest::newRow("WAV") << "wave.wav"
                             << "";
        QTest::newRow("text named .mp3") << "text.mp3"
                                         << "";
        QTest::newRow("empty") << "empty.mp3"
                               << "";
        QTest::newRow("random bytes") << "random.mp3"
                                      << "";
        QTest::newRow("directory") << "directory.mp3"
                                   << "";
        QTest::newRow("missing") << "no-such-file.mp3"
                                 << "";
    }
    // The url is checked for refused files too: the player keeps the path it was given even when
    // it finds no type, and stays stopped. A null and an empty QString compare equal, so "" in a
    // row matches either.
    void fileTypeComesFromContent() {
        QFETCH(QString, name);
        QFETCH(QString, fileType);
        MediaPlayer player;
        openLikeTheProgram(player, fixture(name));
        QCOMPARE(player.getItemInfo("Filetype"), fileType);
        QCOMPARE(player.url(), fixture(name));
        QCOMPARE(player.playState(), int(MediaPlayer::Stopped));
    }

    // Each row names a file, an item as the player's callers spell it, and the expected text. An
    // item that the file lacks and an item name that isn't known both give an empty string, not an
    // error.
    void tagsInEveryEncoding_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::newRow("title") << "tone-3s.mp3"
                               << "Title"
                               << "Title & More";
        QTest::newRow("album") << "tone-3s.mp3"
                               << "Album"
                               << "Album One";
        QTest::newRow("artist") << "tone-3s.mp3"
                                << "Author"
                                << "Some Artist";
        QTest::newRow("comment") << "tone-3s.mp3"
                                 << "Description"
                                 << "A comment";
        QTest::newRow("genre") << "tone-3s.mp3"
                               << "Genre"
                               << "Rock";
        QTest::newRow("year") << "tone-3s.mp3"
                              << "WM/Year"
                              << "2021";
        QTest::newRow("absent") << "notags-2s.mp3"
                                << "Title"
                                << "";
        QTest::newRow("unknown item") << "tone-3s.mp3"
                                      << "Rating"
                                      << "";
        const QString title = QStringLiteral("Žluťoučký kůň");
        const QString artist = QStringLiteral("Úpěl ďábelské ódy");
        // The v2.3 and v2.4 files must give the same six answers, so one loop writes the rows for
        // both; addRow formats the file into the row name to keep names distinct.
        for (const char* v : {"czech-v23", "czech-v24"}) {
            const QString file = QString::fromLatin1(v) + ".mp3";
            QTest::addRow("%s title", v) << file << "Title" << title;
            QTest::addRow("%s artist", v) << file << "Author" << artist;
            QTest::addRow("%s album", v) << file << "Album" << QStringLiteral("Příliš žluťoučký");
            QTest::addRow("%s comment", v) << file << "Description" << QStringLiteral("Čeština");
            QTest::addRow("%s genre", v) << file << "Genre" << QStringLiteral("Lidová");
            QTest::addRow("%s year", v) << file << "WM/Year"
                                        << "1999";
        }
        QTest::newRow("ID3v1 cp1250 title") << "czech-v1.mp3"
                                            << "Title" << title;
        QTest::newRow("ID3v1 cp1250 artist") << "czech-v1.mp3"
                                             << "Author" << artist;
        QTest::newRow("ID3v1 cp1250 comment") << "czech-v1.mp3"
                                              << "Description"
                                              << "Čeština";
        QTest::newRow("ID3v1 genre byte") << "czech-v1.mp3"
                                          << "Genre"
                                          << "Rock";
        // The frame declares Latin-1 but holds cp1250 bytes, so the declared encoding can't be
        // taken at its word if the title is to come out right.
        QTest::newRow("ID3v2.3 Latin-1 frame in cp1250") << "czech-v23-latin1.mp3"
                                                         << "Title" << title;
        QTest::newRow("ID3v1 in UTF-8") << "utf8-v1.mp3"
                                        << "Title" << title;
        QTest::newRow("ID3v1 in UTF-8, artist") << "utf8-v1.mp3"
                                                << "Author"
                                                << "Ňo";
        // The next two rows use one file with both tags. Precedence works by field, not by tag:
        // the title comes from ID3v2, while the author, which ID3v2 leaves out, is still taken
        // from ID3v1.
        QTest::newRow("ID3v2 wins over ID3v1") << "v1-and-v2.mp3"
                                               << "Title"
                                               << "From v2";
        QTest::newRow("ID3v1 fills in for ID3v2") << "v1-and-v2.mp3"
                                                  << "Author"
                                                  << "Artist v1";
        // A genre may be stored as a number into the ID3v1 list, in parentheses or bare;
        // getItemInfo gives the name in both cases.
        QTest::newRow("genre (17)") << "genre-paren.mp3"
                                    << "Genre"
                                    << "Rock";
        QTest::newRow("genre 9") << "genre-number.mp3"
                                 << "Genre"
                                 << "Metal";
        QTest::newRow("tags beside an 8 MB picture") << "big-picture.mp3"
                                                     << "Title"
                                                     << "With a picture";
        QTest::newRow("tags of a .dat") << "real-song.dat"
                                        << "Title"
                                        << "Title & More";
    }
    void tagsInEveryEncoding() {
        QFETCH(QString, name);
        QFETCH(QString, item);
        QFETCH(QString, value);
        MediaPlayer player;
        openLikeTheProgram(player, fixture(name));
        QCOMPARE(player.getItemInfo(item), value);
    }

    // ID3v2 text is shown as stored; only ID3v1's fixed-width padding is removed.
    void tagTextAsStored_data() {
        QTest::addColumn<QByteArray>("tags");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("comment");
        // Joined after an ID3v2 tag in the rows below, so that it forms the last 128 bytes, which
        // is where ID3v1 is looked for.
        const QByteArray v1 = id3v1("From v1", "Note", ' ');
        QTest::newRow("v2 spaces around") << id3v2({{"TIT2", "  Spaced  "}}) << "  Spaced  "
                                          << "";
        // A comment frame holds more than text: a three-letter language, then a description ended
        // by a zero byte, here empty, then the comment itself. The explicit length 4 keeps that
        // zero byte. The spaces count as a value, so nothing is taken from v1.
        QTest::newRow("v2 only spaces win over v1")
            << id3v2({{"TIT2", "   "}, {"COMM", QByteArray("eng\0", 4) + " "}}) + v1 << "   "
            << " ";
        // The frame exists but holds only its encoding byte. An empty v2 text counts as absent, in
        // contrast to the row above, where three spaces are enough to win.
        QTest::newRow("v2 of length zero is empty: v1 fills in")
            << id3v2({{"TIT2", ""}}) + v1 << "From v1"
            << "Note";
        QTest::newRow("v1 padded with spaces") << id3v1("Padded", "Note", ' ') << "Padded"
                                               << "Note";
        QTest::newRow("v1 padded with NULs") << id3v1("Padded", "Note", '\0') << "Padded"
                                             << "Note";
        // Both kinds of padding in one field: the zero bytes fill the width and the spaces before
        // them must go as well.
        QTest::newRow("v1 spaces then NULs") << id3v1("Padded   ", "Note  ", '\0') << "Padded"
                                             << "Note";
        QTest::newRow("v1 leading spaces stay") << id3v1("  Lead", "  Note", ' ') << "  Lead"
                                                << "  Note";
    }
    void tagTextAsStored() {
        QFETCH(QByteArray, tags);
        QFETCH(QString, title);
        QFETCH(QString, comment);
        // The size is passed because the tags contain zero bytes; a string built from the pointer
        // alone would end inside the tag header.
        const platform::TrackTags read =
            platform::readTrackTags(std::string(tags.constData(), size_t(tags.size())));
        QCOMPARE(read.title, title);
        QCOMPARE(read.comment, comment);
    }

    // A 256 MB tag of 1 MB text frames: what is read and handed to TagLib stays within the
    // cap, and the frames that fit are read as usual.
    void hugeTagIsCapped() {
        // Ten header bytes and 1 MB of data for each frame. 255 frames make a body of 267,389,430
        // bytes, which still fits the 28 bits of a tag size (at most 268,435,455); a 256th would
        // bring it to 268,438,016 and overflow the field.
        constexpr int64_t kFrame = 10 + (1 << 20);
        constexpr int64_t kFrames = 255;
        constexpr int64_t kBody = kFrames * kFrame;
        // Computes the byte at any offset of the tag, so that a tag of 256 MB never has to exist
        // in memory or on disk.
        const auto byteAt = [](int64_t at) -> char {
            if (at < 10) {
                const char header[6] = {'I', 'D', '3', 3, 0, 0};
                // Offsets 6 to 9 hold the tag size, seven bits each: offset 6 shifts by 21 and
                // offset 9 by 0.
                return at < 6 ? header[at] : char((kBody >> (7 * (9 - at))) & 0x7F);
            }
            // Past the tag header every frame has the same length, so division gives the frame and
            // the remainder the place within it.
            const int64_t inFrame = (at - 10) % kFrame;
            const int64_t index = (at - 10) / kFrame;
            if (inFrame < 4) {
                // Only the first frame is a title; the others are user text frames that serve as
                // bulk.
                return (index == 0 ? "TIT2" : "TXXX")[inFrame];
            }
            if (inFrame < 10) {
                const uint32_t size = 1 << 20;
                // Offsets 4 to 7 are the frame size in plain big-endian, 00 10 00 00 for 1 MB;
                // offsets 8 and 9 are the flags.
                return inFrame < 8 ? char(size >> (8 * (7 - inFrame))) : '\0';
            }
            return inFrame == 10 ? '\0' : 'a';
        };
        int64_t bytesRead = 0;
        const platform::ReadAt readAt = [&](int64_t offset, void* buffer, int64_t count) {
            // Behaves like a file read: a request running past the end is cut short, and one
            // starting at or beyond the end gives 0 bytes.
            const int64_t n = std::clamp<int64_t>(10 + kBody - offset, 0, count);
            for (int64_t k = 0; k < n; ++k) {
                static_cast<char*>(buffer)[k] = byteAt(offset + k);
            }
            // Counts what was delivered rather than what was asked for, as the limit below is on
            // bytes really read.
            bytesRead += n;
            return n;
        };
        const std::string kept = platform::compactTagBytes(readAt, 10 + kBody);
        QVERIFY(int64_t(kept.size()) <= platform::kMaxTagBytesKept);
        // Reading may exceed the cap by 5100 bytes at most, which is two ten-byte headers for each
        // of the 255 frames. That is far less than a single 1 MB body, so the walk over the frames
        // has to skip bodies rather than read them all.
        QVERIFY(bytesRead <= platform::kMaxTagBytesKept + 2 * kFrames * 10);
        const platform::TrackTags tags = platform::readTrackTags(kept);
        // The title frame comes first and must survive whole. Its data is 1,048,576 bytes, of
        // which one is the encoding marker, leaving 1,048,575 characters.
        QCOMPARE(tags.title.size(), qsizetype((1 << 20) - 1));
    }

    // The bitrate is text in bits per second, as the player returns it. The sample rate isn't
    // asked of the player; it turns the reference's frame count into seconds.
    void bitrateAndLength_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bitrate");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("durationText");
        QTest::newRow("CBR 128") << "tone-3s.mp3"
                                 << "128000" << 44100 << "00:03";
        QTest::newRow("CBR 128, no tags") << "notags-2s.mp3"
                                          << "128000" << 44100 << "00:02";
        QTest::newRow("48 kHz") << "tone48k-2s.mp3"
                                << "128000" << 48000 << "00:02";
        QTest::newRow("long, low bitrate") << "long-200s.mp3"
                                           << "24000" << 16000 << "03:20";
        QTest::newRow("8 kHz mono, no LAME frame") << "mpeg25-8k.mp3"
                                                   << "8000" << 8000 << "00:02";
        QTest::newRow("free format") << "freeformat.mp3"
                                     << "200000" << 44100 << "00:02";
        QTest::newRow("truncated: as far as it goes") << "truncated.mp3"
                                                      << "128000" << 44100 << "00:01";
        QTest::newRow("Layer II") << "layer2.mp2"
                                  << "192000" << 44100 << "00:01";
        QTest::newRow("zeros after the audio") << "zeros-900k.mp3"
                                               << "128000" << 44100 << "00:03";
        // Zeros after the audio add to the file size but not to the length, so dividing one by the
        // other would give too high a rate. The expected figure is that of the audio alone.
        QTest::newRow("VBR, zeros after the audio: the stream's average")
            << "zeros-vbr-900k.mp3"
            << "106000" << 44100 << "00:04";
        QTest::newRow("zeros after the audio, no LAME frame") << "zeros-6m-noxing.mp3"
                                                              << "128000" << 44100 << "00:03";
    }
    // Checks the bitrate without waiting but lets the event loop run for the length, since a scan
    // may have to settle it first. Reading the duration before "Duration" turns read-only could
    // catch an estimate.
    void bitrateAndLength() {
        QFETCH(QString, name);
        QFETCH(QString, bitrate);
        QFETCH(int, rate);
        QFETCH(QString, durationText);
        // The length is what libmpg123 decodes, delay and padding trimmed where the file
        // says them.
        const double seconds = frames(referenceDecode(fixture(name))) / double(rate);
        MediaPlayer player;
        openLikeTheProgram(player, fixture(name));
        // The bitrate at once; the length once it reads as final, and then exact.
        QVERIFY(player.isReadOnlyItem("Bitrate"));
        QCOMPARE(player.getItemInfo("Bitrate"), bitrate);
        QTRY_VERIFY(player.isReadOnlyItem("Duration"));
        // One sample at 44100 Hz lasts about 0.000023 s, so 1e-6 asks for the exact sample count.
        // The truncated file gets 0.03 s, a little more than one MP3 frame of 1152 samples (0.026
        // s), as its last frame may be counted or not.
        const double tolerance = name == "truncated.mp3" ? 0.03 : 1e-6;
        QVERIFY2(std::fabs(player.duration() - seconds) < tolerance,
                 qPrintable(QString::number(player.duration(), 'f', 6)));
        QCOMPARE(player.durationString(), durationText);
        QCOMPARE(player.currentPositionString(), QStringLiteral("00:00"));
    }

    // What is final at the open, and what only the scan over the whole file makes final:
    // either way "Duration" reads as read-only exactly when the length is exact, and one
    // DurationChange follows whenever the scan made it so.
    void lengthFinalAtOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("finalAtOnce");
        QTest::addColumn<bool>("correctedByScan");  // final at once, then checked and changed
        QTest::addColumn<double>("tolerance");
        QTest::newRow("Xing frame") << "vbr-xing.mp3" << 44100 << true << false << 1e-6;
        QTest::newRow("Info frame") << "tone-3s.mp3" << 44100 << true << false << 1e-6;
        QTest::newRow("CBR, no LAME frame: from the sizes")
            << "cbr-noxing-1s.mp3" << 44100 << true << false << 1e-6;
        QTest::newRow("long CBR, no LAME frame: from the sizes")
            << "long-200s.mp3" << 16000 << true << false << 1e-6;
        // The one row with both flags set: the length reads as final at the open, yet the scan
        // finds the junk and changes it, so a DurationChange is still due.
        QTest::newRow("CBR, no LAME frame, junk inside: the sizes checked by the scan")
            << "junk-middle-noxing.mp3" << 44100 << true << true << 0.03;
        QTest::newRow("VBR, no Xing frame") << "vbr-noxing.mp3" << 44100 << false << false << 1e-6;
        // Equal frames at both ends don't prove a constant bitrate. This row makes sure that such
        // a file still waits for the scan.
        QTest::newRow("bitrate changes, first and last frames alike")
            << "mixed-ends-alike.mp3" << 44100 << false << false << 1e-6;
        QTest::newRow("Info frame, zeros after the audio")
            << "zeros-900k.mp3" << 44100 << false << false << 1e-6;
        QTest::newRow("no LAME frame, zeros after the audio")
            << "zeros-6m-noxing.mp3" << 44100 << false << false << 1e-6;
        QTest::newRow("cut short of what its Xing frame says")
            << "truncated.mp3" << 44100 << false << false << 0.03;
    }
    void lengthFinalAtOnce() {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(bool, finalAtOnce);
        QFETCH(bool, correctedByScan);
        QFETCH(double, tolerance);
        const double seconds = frames(referenceDecode(fixture(name))) / double(rate);
        MediaPlayer player;
        // Connected before setUrl, because the spy records a signal at the moment it is emitted
        // and would miss one sent during the open.
        QSignalSpy changes(&player, &MediaPlayer::DurationChange);
        player.setAutoStart(false);
        // Opened by hand and not through openLikeTheProgram, whose round of events could already
        // deliver the DurationChange that must not have come yet below.
        player.setUrl(fixture(name));
        QVERIFY(player.isReadOnlyItem("Bitrate"));
        QVERIFY(player.isReadOnlyItem("Filetype"));
        QVERIFY(!player.getItemInfo("Bitrate").isEmpty());
        // Checks one direction only: a row marked final must read as read-only now. A row not
        // marked so may read either way, because its scan may already have finished.
        QCOMPARE(player.isReadOnlyItem("Duration") || !finalAtOnce, true);
        // Read-only means final, whenever it reads so (a small file's scan may be back).
        if (player.isReadOnlyItem("Duration") && !correctedByScan) {
            QVERIFY2(std::fabs(player.duration() - seconds) < tolerance,
                     qPrintable(QString::number(player.duration(), 'f', 6)));
        }
        QCOMPARE(changes.count(), 0);  // queued, never from within the open
        // Rows settled at the open skip this wait, as no signal is due for them. For the others,
        // the length must be exact by the time the signal has arrived.
        if (!finalAtOnce || correctedByScan) {
            QTRY_COMPARE(changes.count(), 1);
            QVERIFY(player.isReadOnlyItem("Duration"));
            QVERIFY2(std::fabs(player.duration() - seconds) < tolerance,
                     qPrintable(QString::number(player.duration(), 'f', 6)));
        }
    }

    // Without a Xing frame only a scan tells the length and the average bitrate; both end
    // up as libmpg123 decodes the file, whether the scan finishes in the call or later.
    void vbrWithoutXingIsScanned() {
        const Samples reference = referenceDecode(fixture("vbr-noxing.mp3"));
        const double seconds = frames(reference) / 44100.0;
        const double bytes = QFileInfo(fixture("vbr-noxing.mp3")).size();
        // The average is the whole file's bits over the decoded length, rounded to a full
        // thousand: 53,100 bytes in 4 s would be 106,200 bits per second and read as "106000".
        // Taking the size as a double keeps the division from being cut to integers.
        const QString average = QString::number(std::llround(bytes * 8 / seconds / 1000) * 1000);
        MediaPlayer player;
        openLikeTheProgram(player, fixture("vbr-noxing.mp3"));
        QTRY_VERIFY(std::fabs(player.duration() - seconds) < 1e-6);
        QTRY_COMPARE(player.getItemInfo("Bitrate"), average);
        QVERIFY(player.getItemInfo("Bitrate") != "224000");  // not the first frame's rate
    }

    // A 10-minute VBR stream without a Xing frame, read cold from the disk: its length and
    // bitrate read as not available until the scan is back, then as exact, and the player
    // tells that they changed after the open.
    void largeVbrWithoutXingIsExactWhenShown() {
        const QString path = fixture("long-vbr-noxing.mp3");
        // Has to come before the open, so that the scan really waits for the disk; the test stops
        // here if the cache can't be dropped.
        QVERIFY(dropFromPageCache(path));
        // The same stream 150 times over, so its length and its average bitrate.
        constexpr int kCopies = 150;
        // Worked out from the short file, so the long one is never decoded here: that would take
        // time and bring it back into the page cache. The size used below comes from the file's
        // metadata and reads no content.
        const double seconds =
            kCopies * frames(referenceDecode(fixture("vbr-noxing.mp3"))) / 44100.0;
        const QString average =
            QString::number(std::llround(QFileInfo(path).size() * 8 / seconds / 1000) * 1000);

        MediaPlayer player;
        QSignalSpy changes(&player, &MediaPlayer::DurationChange);
        openLikeTheProgram(player, path);
        QElapsedTimer waited;
        waited.start();
        // Polls every millisecond so the values are checked as soon as they claim to be final.
        // qWait runs the event loop, without which a result queued by the scan would not arrive.
        // The limit of 60 s replaces the shorter default of the QTRY macros.
        while (!player.isReadOnlyItem("Duration")) {
            QVERIFY2(waited.elapsed() < 60000, "the scan never came back");
            QTest::qWait(1);
        }
        QVERIFY2(std::fabs(player.duration() - seconds) < 1e-6,
                 qPrintable(QString::number(player.duration(), 'f', 6)));
        // Compared without waiting: the bitrate has to be exact as soon as the length is.
        QCOMPARE(player.getItemInfo("Bitrate"), average);
        QCOMPARE(player.durationString(), QStringLiteral("10:07"));
        // Waits, because the signal is queued and may come after the properties have changed.
        QTRY_COMPARE(changes.count(), 1);
    }

    // No waiting here: the length has to be exact straight after the open. 4.0 s at 44100 Hz is
    // 176,400 frames, so the encoder's delay and padding must not be counted.
    void vbrWithXingUsesItsLength() {
        const Samples reference = referenceDecode(fixture("vbr-xing.mp3"));
        MediaPlayer player;
        openLikeTheProgram(player, fixture("vbr-xing.mp3"));
        QVERIFY(std::fabs(player.duration() - frames(reference) / 44100.0) < 1e-6);
        QCOMPARE(player.duration(), 4.0);
    }

    // A player without a file answers with empty or zero values and ignores the transport calls.
    // They raise neither a state change nor an error.
    void nothingOpen() {
        MediaPlayer player;
        QCOMPARE(player.playState(), int(MediaPlayer::Stopped));
        QCOMPARE(player.getItemInfo("Filetype"), QString());
        QVERIFY(!player.isReadOnlyItem("Bitrate"));
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(player.durationString(), QString());
        QCOMPARE(player.currentPosition(), 0.0);
        QSignalSpy states(&player, &MediaPlayer::PlayStateChange);
        QSignalSpy errors(&player, &MediaPlayer::MediaError);
        player.play();
        player.pause();
        player.stop();
        player.setCurrentPosition(10);
        // Gives queued signals a chance to arrive; without it the two zero counts would prove
        // nothing about them.
        QCoreApplication::processEvents();
        QCOMPARE(states.count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    // The title is read first to show that there was something to clear. After the empty url no
    // events are processed before the checks, so closing has to take effect within setUrl itself.
    void emptyUrlCloses() {
        MediaPlayer player;
        openLikeTheProgram(player, fixture("tone-3s.mp3"));
        QCOMPARE(player.getItemInfo("Title"), QStringLiteral("Title & More"));
        player.setUrl(QString());
        QCOMPARE(player.url(), QString());
        QCOMPARE(player.getItemInfo("Filetype"), QString());
        QCOMPARE(player.getItemInfo("Title"), QString());
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(player.durationString(), QString());
        QCOMPARE(player.playState(), int(MediaPlayer::Stopped));
    }

    void namedPathOpens_data() {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        // Names are given as raw bytes. A hex escape in C++ takes in every hex digit that follows
        // it, so a new row with a letter from a to f right after an escape needs the literal split
        // there.
        QTest::newRow("czech in utf-8") << QByteArray("P\xC3\xADsn\xC4\x9B")
                                        << QByteArray("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD.mp3");
        // Names copied from old disks: bytes that are not UTF-8, opened by those bytes.
        QTest::newRow("latin-1") << QByteArray("Caf\xE9") << QByteArray("d\xE9j\xE0 vu.mp3");
        QTest::newRow("windows-1250")
            << QByteArray("P\xEDsn\xEC") << QByteArray("\x8Elu\x9Dou\xE8k\xFD.mp3");
    }

    // Creates the folder and file with system calls on the exact bytes, then checks that the
    // QString made by pathFromNative leads the player back to the same file and comes out of url()
    // unchanged.
    void namedPathOpens() {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QTemporaryDir dir;
        const QByteArray bytes = QFile::encodeName(dir.path()) + '/' + folder + '/' + name;
        QCOMPARE(::mkdir((QFile::encodeName(dir.path()) + '/' + folder).constData(), 0700), 0);
        QFile source(fixture("tone-3s.mp3"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray audio = source.readAll();
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        // Comparing the count makes a short write fail here, rather than later as a puzzling wrong
        // length.
        QCOMPARE(::write(fd, audio.constData(), size_t(audio.size())), ssize_t(audio.size()));
        ::close(fd);
        const QString path = platform::pathFromNative(bytes);
        MediaPlayer player;
        openLikeTheProgram(player, path);
        QCOMPARE(player.url(), path);
        QCOMPARE(player.getItemInfo("Filetype"), QStringLiteral("mp3"));
        QCOMPARE(player.getItemInfo("Title"), QStringLiteral("Title & More"));
        // The probe must find the type from the same path on its own, without a player.
        QCOMPARE(platform::probeFileType(path), std::optional<std::string>("mp3"));
        // The copied fixture is 3 s long, so this shows that the audio was really read and not
        // just the name accepted.
        QVERIFY(player.duration() > 2.9);
    }

    // A FIFO named like an MP3 is refused like any other non-MP3 at once: nothing waits for
    // a writer. Should the open wait after all, a writer appears after a long while and
    // lets it go on, and the test fails rather than hangs.
    void fifoIsRefusedWithoutWaiting() {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath("pipe.mp3"));
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        std::mutex mutex;
        std::condition_variable changed;
        bool opened = false;
        bool writerNeeded = false;
        // Opening a FIFO for reading normally blocks until someone opens it for writing. This
        // thread plays that writer, but only if `opened` is still false after 20 s. The predicate
        // also covers the case where the notification comes before the wait begins.
        std::thread rescue([&] {
            std::unique_lock lock(mutex);
            if (!changed.wait_for(lock, std::chrono::seconds(20), [&] { return opened; })) {
                writerNeeded = true;
                // Released before the open below, which may block, so that the main thread can
                // still take the mutex to set `opened`.
                lock.unlock();
                const int fd = ::open(path.constData(), O_WRONLY);
                if (fd >= 0) {
                    ::close(fd);
                }
            }
        });
        MediaPlayer player;
        QSignalSpy errors(&player, &MediaPlayer::MediaError);
        openLikeTheProgram(player, QFile::decodeName(path));
        {
            std::lock_guard lock(mutex);
            opened = true;
        }
        changed.notify_one();
        // Joined before any check: a failing QVERIFY returns from the function, and destroying a
        // thread that is still joinable ends the program. The join also makes it fine to read
        // `writerNeeded` without the lock.
        rescue.join();
        QVERIFY(!writerNeeded);
        QCOMPARE(player.getItemInfo("Filetype"), QString());
        QVERIFY(!player.isReadOnlyItem("Bitrate"));
        // The refusal is silent at the open; it is play() that brings the one error, which may
        // arrive through the event loop.
        player.play();
        QTRY_COMPARE(errors.count(), 1);
    }

    // A file that can't be read opens without a type, like one that isn't audio, and play()
    // reports it. The spy is in place before the open, so the single error expected covers both
    // steps.
    void unreadableFile() {
        // Permission bits don't stop root from reading, so the file would open normally and the
        // test would have nothing to check.
        if (geteuid() == 0) {
            QSKIP("root reads every file");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("locked.mp3");
        QVERIFY(QFile::copy(fixture("tone-3s.mp3"), path));
        QFile::setPermissions(path, QFileDevice::Permissions());
        MediaPlayer player;
        QSignalSpy errors(&player, &MediaPlayer::MediaError);
        openLikeTheProgram(player, path);
        QCOMPARE(player.getItemInfo("Filetype"), QString());
        player.play();
        QTRY_COMPARE(errors.count(), 1);
    }

    // Out-of-range values are pulled to the nearest limit instead of being refused: the volume
    // stays within 0 to 100 (150 becomes 100, -3 becomes 0) and the play count is at least 1. The
    // other settings read back as they were set, with no file open.
    void settingsAreKept() {
        MediaPlayer player;
        player.setVolume(150);
        QCOMPARE(player.volume(), 100);
        player.setVolume(-3);
        QCOMPARE(player.volume(), 0);
        player.setVolume(40);
        QCOMPARE(player.volume(), 40);
        player.setAutoStart(false);
        QVERIFY(!player.autoStart());
        player.setEnableContextMenu(false);
        QVERIFY(!player.enableContextMenu());
        player.setEnableErrorDialogs(false);
        QVERIFY(!player.enableErrorDialogs());
        player.setUiMode("invisible");
        QCOMPARE(player.uiMode(), QStringLiteral("invisible"));
        player.setPlayCount(0);
        QCOMPARE(player.playCount(), 1);
        player.setRate(0.5);
        QCOMPARE(player.rate(), 0.5);
    }

    void legacyText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QByteArray("Hello") << "Hello";
        QTest::newRow("cp1250") << QByteArray("\x8e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd")
                                << "Žluťoučký";
        QTest::newRow("UTF-8") << QByteArray("\xc5\xbd\x6c\x75\xc5\xa5") << "Žluť";
        // The length 5 puts the bytes after the zero into the array; without it they would be lost
        // here and the row would not test the stop.
        QTest::newRow("stops at NUL") << QByteArray("ab\0cd", 5) << "ab";
        // C0 AF is a two-byte form of "/", which UTF-8 forbids because a shorter one exists.
        // Strict checking rejects it, and the bytes are then read as two cp1250 letters.
        QTest::newRow("overlong UTF-8 is cp1250") << QByteArray("\xc0\xaf") << "ŔŻ";
        // C5 announces a second byte that never comes, so the text isn't valid UTF-8 and the byte
        // is read as a cp1250 letter.
        QTest::newRow("cut UTF-8 is cp1250") << QByteArray("a\xc5") << "aĹ";
    }
    // Passes a view with its size, so the decoder sees any zero byte inside the text and has to
    // stop there itself.
    void legacyText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::string utf8 =
            platform::decodeLegacyText(std::string_view(bytes.constData(), bytes.size()));
        QCOMPARE(QString::fromStdString(utf8), text);
    }

    // A number, bare or in parentheses, becomes its name from the ID3v1 list. Text after the
    // parentheses wins over the number, and a number outside the list leaves the raw text as it
    // was.
    void genreNames_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Jazz"
                               << "Jazz";
        QTest::newRow("number") << "17"
                                << "Rock";
        QTest::newRow("paren") << "(17)"
                               << "Rock";
        QTest::newRow("paren with refinement") << "(17)Hard Rock"
                                               << "Hard Rock";
        QTest::newRow("out of range") << "(999)"
                                      << "(999)";
    }
    void genreNames() {
        QFETCH(QString, raw);
        QFETCH(QString, name);
        QCOMPARE(platform::genreName(raw), name);
    }
};

// Supplies a main with a QCoreApplication and no GUI, which is enough for the event loop these
// tests run. The .moc include after it is needed because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(MediaAttributesTest)
#include "tst_mediaattributes.moc"
