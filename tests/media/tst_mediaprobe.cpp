// The content decides what a file is: frame headers that chain, never a name or luck.
#include "platform/media/Mp3Probe.h"
#include "platform/media/StreamScan.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstring>
#include <string>

using namespace platform;

namespace {

// The lambda keeps a reference, so the string must outlive the reader. Reads near the end come
// back short and an offset outside the string gives -1: with 10 bytes, four from offset 8 give 2,
// from offset 10 give 0, and from offset 11 give -1.
ReadAt readerOf(const std::string& bytes) {
    return [&bytes](int64_t offset, void* buffer, int64_t count) -> int64_t {
        if (offset < 0 || offset > static_cast<int64_t>(bytes.size())) {
            return -1;
        }
        const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - offset);
        std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(n));
        return n;
    };
}

MpegProbe probeBytes(const std::string& bytes) {
    return probeMpegAudio(readerOf(bytes), static_cast<int64_t>(bytes.size()));
}

// Probes first, because the scan takes the probe's result as its starting point. The flag stays
// false, so a scan that is not complete here was not cancelled.
StreamScan scanBytes(const std::string& bytes) {
    const std::atomic<bool> notCancelled{false};
    return scanMpegStream(readerOf(bytes), probeBytes(bytes), notCancelled);
}

// `count` frames of the given header, each as long as the header says (no padding).
std::string frames(const char header[4], int count) {
    // The result is dereferenced without a check, so the header must be one the parser accepts.
    const auto parsed = parseMpegFrameHeader(reinterpret_cast<const unsigned char*>(header));
    // The body is zeros, which cannot look like the set bits a frame starts with. The only headers
    // in the result are therefore the ones put there, one every frameBytes bytes.
    std::string one(static_cast<size_t>(parsed->frameBytes), '\0');
    std::memcpy(one.data(), header, 4);
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += one;
    }
    return out;
}

// An ID3v2 tag with an empty body. The size is stored in four bytes of seven bits each, high bits
// first, and does not count the ten bytes of header: 5000 is 39 * 128 + 8, so the bytes are 0, 0,
// 39, 8. Bodies of 2^28 bytes or more do not fit.
std::string id3v2(uint32_t bodyBytes) {
    // The length is given because the literal holds zero bytes, at the first of which the string
    // would otherwise end.
    std::string tag("ID3\x03\x00\x00", 6);
    tag += char((bodyBytes >> 21) & 0x7F);
    tag += char((bodyBytes >> 14) & 0x7F);
    tag += char((bodyBytes >> 7) & 0x7F);
    tag += char(bodyBytes & 0x7F);
    return tag + std::string(bodyBytes, '\0');
}

const char kLayer3[4] = {'\xFF', '\xFB', '\x90', '\x64'};       // MPEG-1 Layer III 128k 44.1k
const char kLayer2[4] = {'\xFF', '\xFD', '\xA0', '\x04'};       // MPEG-1 Layer II 192k 44.1k
const char kLayer1[4] = {'\xFF', '\xFF', '\x90', '\x04'};       // MPEG-1 Layer I 288k 44.1k
const char kMpeg25[4] = {'\xFF', '\xE3', '\x18', '\xC4'};       // MPEG-2.5 Layer III 8k 8 kHz mono
const char kLayer3At160[4] = {'\xFF', '\xFB', '\xA0', '\x64'};  // as kLayer3, 160k

// A first frame that is a LAME "Info" frame: its tag right after the side information.
std::string infoFrame() {
    // The tag goes to offset 36, after 4 bytes of header and the 32 bytes of side information of
    // an MPEG-1 frame with two channels. The frame keeps its length of 417 bytes, so the next
    // header is still found where this frame ends.
    std::string frame = frames(kLayer3, 1);
    std::memcpy(frame.data() + 4 + 32, "Info", 4);
    return frame;
}

}  // namespace

// Three levels, each built on the one before: a single four-byte header, the probe that looks for
// a chain of them and names the type, and the scan that walks the whole stream and counts. The
// input is made in memory from valid headers with empty bodies, so the expected numbers can be
// worked out by hand.
class MediaProbeTest : public QObject {
    Q_OBJECT

private slots:
    void headers_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("layer");
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("frameBytes");
        QTest::newRow("MPEG-1 Layer III") << QByteArray(kLayer3, 4) << 3 << 44100 << 417;
        QTest::newRow("MPEG-1 Layer II") << QByteArray(kLayer2, 4) << 2 << 44100 << 626;
        QTest::newRow("MPEG-1 Layer I") << QByteArray(kLayer1, 4) << 1 << 44100 << 312;
        QTest::newRow("MPEG-2.5 8 kHz") << QByteArray(kMpeg25, 4) << 3 << 8000 << 72;
        // In each of the refused rows one field of an otherwise valid Layer III header holds a
        // value that cannot be used, so each row tests one check of the parser alone.
        QTest::newRow("bad bitrate") << QByteArray("\xFF\xFB\xF0\x64", 4) << 0 << 0 << 0;
        QTest::newRow("bad rate") << QByteArray("\xFF\xFB\x9C\x64", 4) << 0 << 0 << 0;
        QTest::newRow("reserved version") << QByteArray("\xFF\xEB\x90\x64", 4) << 0 << 0 << 0;
        QTest::newRow("reserved layer") << QByteArray("\xFF\xF9\x90\x64", 4) << 0 << 0 << 0;
        QTest::newRow("reserved emphasis") << QByteArray("\xFF\xFB\x90\x66", 4) << 0 << 0 << 0;
    }
    void headers() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, layer);
        QFETCH(int, sampleRate);
        QFETCH(int, frameBytes);
        const auto h =
            parseMpegFrameHeader(reinterpret_cast<const unsigned char*>(bytes.constData()));
        QCOMPARE(h.has_value(), layer != 0);
        // A refused header has no fields to compare, and reading them would go through an empty
        // optional.
        if (h) {
            QCOMPARE(h->layer, layer);
            QCOMPARE(h->sampleRate, sampleRate);
            QCOMPARE(h->frameBytes, frameBytes);
        }
    }

    void streams_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileType");
        // Copies by length, as the frames are full of zero bytes that would end a C string.
        const auto bytes = [](const std::string& s) {
            return QByteArray(s.data(), qsizetype(s.size()));
        };
        QTest::newRow("Layer III") << bytes(frames(kLayer3, 5)) << "mp3";
        QTest::newRow("Layer II") << bytes(frames(kLayer2, 5)) << "mp2";
        QTest::newRow("Layer I") << bytes(frames(kLayer1, 5)) << "mp1";
        QTest::newRow("MPEG-2.5") << bytes(frames(kMpeg25, 5)) << "mp3";
        QTest::newRow("three frames are enough") << bytes(frames(kLayer3, 3)) << "mp3";
        QTest::newRow("two are not") << bytes(frames(kLayer3, 2)) << "";
        QTest::newRow("after a 1 MB tag") << bytes(id3v2(1 << 20) + frames(kLayer3, 4)) << "mp3";
        QTest::newRow("after two tags")
            << bytes(id3v2(100) + id3v2(5000) + frames(kLayer3, 4)) << "mp3";
        QTest::newRow("a little junk first")
            << bytes(std::string(700, '\x11') + frames(kLayer3, 4)) << "mp3";
        // The counterpart of the row before: 700 bytes of junk are searched through, 100000 are
        // not. The limit of the search lies somewhere between the two.
        QTest::newRow("deep in junk")
            << bytes(std::string(100000, '\x11') + frames(kLayer3, 4)) << "";
        std::string broken = frames(kLayer3, 4);
        // Byte 834 is where the third frame starts. Two good headers are left before it and one
        // after it, so no three in a row remain.
        broken[417 * 2] = 0;  // the third header is gone
        QTest::newRow("chain broken") << bytes(broken) << "";
        // Four valid headers, but no three of one layer: a chain does not go on across a change of
        // layer.
        QTest::newRow("mixed layers") << bytes(frames(kLayer3, 2) + frames(kLayer2, 2)) << "";
        QTest::newRow("tag only") << bytes(id3v2(300)) << "";
        QTest::newRow("RIFF header") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    void streams() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileType);
        // An empty type is the probe's way to say that it found no MPEG audio.
        const MpegProbe probe = probeBytes(bytes.toStdString());
        QCOMPARE(QString::fromStdString(probe.fileType), fileType);
    }

    void scanCountsWholeAudioFrames_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("infoFrame");
        QTest::addColumn<int>("frames");
        QTest::addColumn<bool>("constantBitrate");
        const auto bytes = [](const std::string& s) {
            return QByteArray(s.data(), qsizetype(s.size()));
        };
        QTest::newRow("plain") << bytes(frames(kLayer3, 10)) << false << 10 << true;
        // Eleven frames are in the data and ten are expected, since the info frame carries no
        // audio.
        QTest::newRow("info frame not counted")
            << bytes(infoFrame() + frames(kLayer3, 10)) << true << 10 << true;
        QTest::newRow("variable bitrate")
            << bytes(frames(kLayer3, 5) + frames(kLayer3At160, 5)) << false << 10 << false;
        // Ten frames take 4170 bytes and 4169 are given. The tenth lacks its last byte and does
        // not count.
        QTest::newRow("last frame cut short")
            << bytes(frames(kLayer3, 10).substr(0, 417 * 10 - 1)) << false << 9 << true;
        QTest::newRow("junk between frames is crossed")
            << bytes(frames(kLayer3, 5) + std::string(3 << 20, '\0') + frames(kLayer3, 5)) << false
            << 10 << true;
        // In junk a header counts only when the next one follows where its frame ends.
        std::string chance(5000, '\x11');
        // The frame this header announces would run from 100 to 517, still inside the junk, where
        // no header follows.
        std::memcpy(chance.data() + 100, kLayer3, 4);
        QTest::newRow("a chance header in junk is junk")
            << bytes(frames(kLayer3, 5) + chance + frames(kLayer3, 5)) << false << 10 << true;
    }
    void scanCountsWholeAudioFrames() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, infoFrame);
        // Hides the helper of the same name for the rest of this function, so no stream can be
        // built here.
        QFETCH(int, frames);
        QFETCH(bool, constantBitrate);
        const std::string data = bytes.toStdString();
        QCOMPARE(probeBytes(data).infoFrame, infoFrame);
        const StreamScan scan = scanBytes(data);
        QVERIFY(scan.complete);
        QCOMPARE(scan.infoFrame, infoFrame);
        QCOMPARE(scan.frames, int64_t(frames));
        // An MPEG-1 Layer III frame holds 1152 samples per channel, so ten frames make 11520.
        QCOMPARE(scan.samples, int64_t(frames) * 1152);
        QCOMPARE(scan.constantBitrate, constantBitrate);
    }

    // However the junk after the audio looks, a cancelled walk reads no further block.
    void scanEndsAtOnceWhenCancelled_data() {
        QTest::addColumn<char>("junk");
        QTest::newRow("zeros") << '\0';
        QTest::newRow("sync bytes that make no header") << '\xFF';
        QTest::newRow("text") << 'a';
    }
    void scanEndsAtOnceWhenCancelled() {
        QFETCH(char, junk);
        const std::string audio = frames(kLayer3, 20);
        constexpr int64_t kSize = int64_t(8) << 30;  // 8 GB, of which nothing is stored
        std::atomic<bool> cancel{false};
        int reads = 0;
        // Stands in for a huge file without storing it: the audio first, then the junk byte up to
        // kSize. The flag goes up during the fourth read, so the scan is cancelled while a block
        // is on its way.
        const ReadAt readAt = [&](int64_t offset, void* buffer, int64_t count) -> int64_t {
            if (++reads == 4) {
                cancel = true;
            }
            const int64_t n = std::clamp<int64_t>(kSize - offset, 0, count);
            auto* out = static_cast<char*>(buffer);
            for (int64_t k = 0; k < n; ++k) {
                const int64_t at = offset + k;
                out[k] = at < int64_t(audio.size()) ? audio[size_t(at)] : junk;
            }
            return n;
        };
        const MpegProbe probe = probeMpegAudio(readAt, kSize);
        QCOMPARE(QString::fromStdString(probe.fileType), QStringLiteral("mp3"));
        const int probeReads = reads;
        // The probe used the same reader, so count and flag are set back and the fourth read is
        // counted from the start of the scan.
        reads = 0;
        cancel = false;
        const StreamScan scan = scanMpegStream(readAt, probe, cancel);
        // Shows that the flag did not go up while the probe was still reading.
        QVERIFY(probeReads < 4);
        // Exactly four: the scan got far enough to be cancelled, and the read that raised the flag
        // was its last.
        QCOMPARE(reads, 4);
        QVERIFY(!scan.complete);
    }

    // The holes of a sparse file are crossed without reading them.
    void scanSkipsHoles() {
        const std::string audio = frames(kLayer3, 20);
        // The file has 20 frames at its start, then nothing up to 6 GB, then five more frames of
        // 417 bytes each.
        constexpr int64_t kHoleEnd = int64_t(6) << 30;
        constexpr int64_t kSize = kHoleEnd + 417 * 5;
        int64_t bytesRead = 0;
        const ReadAt readAt = [&](int64_t offset, void* buffer, int64_t count) -> int64_t {
            const int64_t n = std::clamp<int64_t>(kSize - offset, 0, count);
            auto* out = static_cast<char*>(buffer);
            for (int64_t k = 0; k < n; ++k) {
                const int64_t at = offset + k;
                // Beyond the hole the first 417 bytes of the audio are repeated. The remainder is
                // taken from kHoleEnd, so a header stands exactly where the hole ends.
                out[k] = at < int64_t(audio.size()) ? audio[size_t(at)]
                         : at >= kHoleEnd           ? audio[size_t((at - kHoleEnd) % 417)]
                                                    : '\0';
            }
            bytesRead += n;
            return n;
        };
        // Answers with the next offset that has data. It sends offsets inside the first frames
        // past the hole too, so the scan finds all 25 frames only if it asks after it has walked
        // through the audio at the start.
        const DataFrom dataFrom = [](int64_t offset) {
            return offset < kHoleEnd ? kHoleEnd : offset;
        };
        const std::atomic<bool> notCancelled{false};
        const StreamScan scan =
            scanMpegStream(readAt, probeMpegAudio(readAt, kSize), notCancelled, dataFrom);
        QVERIFY(scan.complete);
        QCOMPARE(scan.frames, int64_t(25));
        // The count includes the probe's reads. Less than 8 MB out of 6 GB means that the hole was
        // jumped over, not read as zeros.
        QVERIFY(bytesRead < int64_t(8) << 20);
    }

    void randomBytesAreNeverMp3() {
        // A fixed seed gives the same buffers on each run, so the index printed on a failure leads
        // back to the same bytes.
        QRandomGenerator random(20261218);
        for (int i = 0; i < 3000; ++i) {
            std::string bytes(size_t(random.bounded(1, 40000)), '\0');
            for (char& c : bytes) {
                c = static_cast<char>(random.generate() & 0xFF);
            }
            // Sync-heavy buffers too: lots of 0xFF makes header candidates common.
            if (i % 3 == 0) {
                // Puts 0xFF at each seventh byte of every third buffer. Many places then look like
                // the start of a header, and only the demand for a chain can turn them down.
                for (size_t k = 0; k < bytes.size(); k += 7) {
                    bytes[k] = '\xFF';
                }
            }
            const MpegProbe probe = probeBytes(bytes);
            QVERIFY2(probe.fileType.empty(), qPrintable(QString::number(i)));
        }
    }
};

QTEST_GUILESS_MAIN(MediaProbeTest)
#include "tst_mediaprobe.moc"
