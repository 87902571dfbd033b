// The content decides what a file is: frame headers that chain, never a name or luck.
#include "platform/media/Mp3Probe.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cstring>
#include <string>

using namespace platform;

namespace {

MpegProbe probeBytes(const std::string& bytes) {
    return probeMpegAudio(
        [&bytes](int64_t offset, void* buffer, int64_t count) -> int64_t {
            if (offset < 0 || offset > static_cast<int64_t>(bytes.size())) {
                return -1;
            }
            const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes.size()) - offset);
            std::memcpy(buffer, bytes.data() + offset, static_cast<size_t>(n));
            return n;
        },
        static_cast<int64_t>(bytes.size()));
}

// `count` frames of the given header, each as long as the header says (no padding).
std::string frames(const char header[4], int count) {
    const auto parsed = parseMpegFrameHeader(reinterpret_cast<const unsigned char*>(header));
    std::string one(static_cast<size_t>(parsed->frameBytes), '\0');
    std::memcpy(one.data(), header, 4);
    std::string out;
    for (int i = 0; i < count; ++i) {
        out += one;
    }
    return out;
}

std::string id3v2(uint32_t bodyBytes) {
    std::string tag("ID3\x03\x00\x00", 6);
    tag += char((bodyBytes >> 21) & 0x7F);
    tag += char((bodyBytes >> 14) & 0x7F);
    tag += char((bodyBytes >> 7) & 0x7F);
    tag += char(bodyBytes & 0x7F);
    return tag + std::string(bodyBytes, '\0');
}

const char kLayer3[4] = {'\xFF', '\xFB', '\x90', '\x64'};  // MPEG-1 Layer III 128k 44.1k
const char kLayer2[4] = {'\xFF', '\xFD', '\xA0', '\x04'};  // MPEG-1 Layer II 192k 44.1k
const char kLayer1[4] = {'\xFF', '\xFF', '\x90', '\x04'};  // MPEG-1 Layer I 288k 44.1k
const char kMpeg25[4] = {'\xFF', '\xE3', '\x18', '\xC4'};  // MPEG-2.5 Layer III 8k 8 kHz mono

}  // namespace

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
        if (h) {
            QCOMPARE(h->layer, layer);
            QCOMPARE(h->sampleRate, sampleRate);
            QCOMPARE(h->frameBytes, frameBytes);
        }
    }

    void streams_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("fileType");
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
        QTest::newRow("deep in junk")
            << bytes(std::string(100000, '\x11') + frames(kLayer3, 4)) << "";
        std::string broken = frames(kLayer3, 4);
        broken[417 * 2] = 0;  // the third header is gone
        QTest::newRow("chain broken") << bytes(broken) << "";
        QTest::newRow("mixed layers") << bytes(frames(kLayer3, 2) + frames(kLayer2, 2)) << "";
        QTest::newRow("tag only") << bytes(id3v2(300)) << "";
        QTest::newRow("RIFF header") << QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16) << "";
        QTest::newRow("nothing") << QByteArray() << "";
    }
    void streams() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, fileType);
        const MpegProbe probe = probeBytes(bytes.toStdString());
        QCOMPARE(QString::fromStdString(probe.fileType), fileType);
    }

    void randomBytesAreNeverMp3() {
        QRandomGenerator random(20261218);
        for (int i = 0; i < 3000; ++i) {
            std::string bytes(size_t(random.bounded(1, 40000)), '\0');
            for (char& c : bytes) {
                c = static_cast<char>(random.generate() & 0xFF);
            }
            // Sync-heavy buffers too: lots of 0xFF makes header candidates common.
            if (i % 3 == 0) {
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
