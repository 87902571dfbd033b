// The audio callback's side on its own: the chunk ring, and the renderer's fades, serial
// switches, underruns and ends, fed by hand and read one device buffer at a time.
#include "platform/media/ChunkRing.h"
#include "platform/media/Renderer.h"

#include <QtTest>
#include <vector>

using namespace platform;

namespace {

constexpr int kRamp = Renderer::kRampFrames;

struct Fixture {
    ChunkRing ring{8};
    OutputRequest request;
    OutputReport report;
    std::condition_variable wake;
    Renderer renderer{ring, request, report, wake};

    Fixture() {
        request.serial = 1;
        request.playing = true;
        renderer.restart(1, 0);
    }

    // A chunk of `frames` frames, every sample `value`.
    void push(uint64_t serial, int64_t startFrame, uint32_t frames, float value = 1.0f) {
        AudioChunk* chunk = ring.writeSlot();
        QVERIFY(chunk);
        chunk->serial = serial;
        chunk->startFrame = startFrame;
        chunk->frames = frames;
        chunk->endOfStream = false;
        std::fill(chunk->samples, chunk->samples + frames * kOutputChannels, value);
        ring.publish();
    }
    void pushEnd(uint64_t serial) {
        AudioChunk* chunk = ring.writeSlot();
        QVERIFY(chunk);
        chunk->serial = serial;
        chunk->frames = 0;
        chunk->endOfStream = true;
        ring.publish();
    }
    // The left channel of one device buffer.
    std::vector<float> render(int frames) {
        std::vector<float> out(static_cast<size_t>(frames) * kOutputChannels, -9.0f);
        renderer.render(out.data(), frames);
        std::vector<float> left;
        for (int f = 0; f < frames; ++f) {
            left.push_back(out[static_cast<size_t>(f) * kOutputChannels]);
        }
        return left;
    }
};

bool allEqual(const std::vector<float>& v, size_t from, size_t to, float value) {
    for (size_t i = from; i < to; ++i) {
        if (v[i] != value) {
            return false;
        }
    }
    return true;
}

bool rampsUp(const std::vector<float>& v, size_t from, size_t count) {
    for (size_t i = from; i + 1 < from + count; ++i) {
        if (!(v[i] > 0.0f && v[i] < v[i + 1])) {
            return false;
        }
    }
    return true;
}

}  // namespace

class MediaRendererTest : public QObject {
    Q_OBJECT

private slots:
    void ringHandsOverInOrderAndKnowsFullAndEmpty() {
        ChunkRing ring(3);
        QVERIFY(!ring.readSlot());
        for (int round = 0; round < 4; ++round) {  // wraps around the slots
            for (int i = 0; i < 3; ++i) {
                AudioChunk* chunk = ring.writeSlot();
                QVERIFY(chunk);
                chunk->startFrame = round * 10 + i;
                ring.publish();
            }
            QVERIFY(!ring.writeSlot());
            QCOMPARE(ring.filled(), size_t(3));
            for (int i = 0; i < 3; ++i) {
                const AudioChunk* chunk = ring.readSlot();
                QVERIFY(chunk);
                QCOMPARE(chunk->startFrame, int64_t(round * 10 + i));
                ring.release();
            }
            QVERIFY(!ring.readSlot());
        }
        ring.writeSlot();
        ring.publish();
        ring.clear();
        QCOMPARE(ring.filled(), size_t(0));
        QVERIFY(!ring.readSlot());
    }

    void fadesInThenPlaysAtTheGain() {
        Fixture f;
        f.request.gain = 0.5f;
        f.push(1, 0, kChunkFrames);
        const auto out = f.render(kChunkFrames);
        QVERIFY(rampsUp(out, 0, kRamp));
        QVERIFY(allEqual(out, kRamp, kChunkFrames, 0.5f));
        QCOMPARE(f.report.serial.load(), uint64_t(1));
        QCOMPARE(f.report.heardFrame.load(), int64_t(kChunkFrames));
        QVERIFY(!f.report.silent.load());
    }

    // A pause fades out, holds the frame it stopped at and plays on from exactly there.
    void pauseFadesOutAndResumesWhereItStopped() {
        Fixture f;
        f.push(1, 0, kChunkFrames);
        f.push(1, kChunkFrames, kChunkFrames);
        f.render(512);
        f.request.playing = false;
        const auto fading = f.render(512);
        QVERIFY(fading[0] > 0.9f && fading[kRamp - 2] > 0.0f);
        QVERIFY(allEqual(fading, kRamp, 512, 0.0f));
        QVERIFY(f.report.silent.load());
        const int64_t held = f.report.heardFrame.load();
        QCOMPARE(held, int64_t(512 + kRamp - 1));
        QVERIFY(allEqual(f.render(512), 0, 512, 0.0f));
        QCOMPARE(f.report.heardFrame.load(), held);

        f.request.playing = true;
        const auto resumed = f.render(512);
        QVERIFY(rampsUp(resumed, 0, kRamp));
        QCOMPARE(f.report.heardFrame.load(), held + 512);
    }

    // A new command: the old audio fades out and is dropped, the new one fades in and the
    // position follows the new command from its first frame.
    void switchOfSerialFadesAcrossAndDropsTheOldAudio() {
        Fixture f;
        f.push(1, 0, kChunkFrames);
        f.push(1, kChunkFrames, kChunkFrames);
        f.push(1, 2 * kChunkFrames, kChunkFrames);
        f.render(512);
        f.request.serial = 2;
        f.push(2, 44100, kChunkFrames, 0.25f);
        const auto out = f.render(kChunkFrames);
        // Fading out the old audio (value 1), then the new audio fading in up to 0.25.
        QVERIFY(out[0] > 0.9f);
        QVERIFY(out[kRamp] < 0.25f);
        QVERIFY(allEqual(out, 2 * kRamp, kChunkFrames, 0.25f));
        QCOMPARE(f.report.serial.load(), uint64_t(2));
        QCOMPARE(f.report.heardFrame.load(), int64_t(44100 + kChunkFrames - kRamp + 1));
        QCOMPARE(f.ring.filled(), size_t(1));  // only the new chunk is left
    }

    // Nothing decoded in time: silence, and what comes next fades in rather than clicking.
    void underrunGivesSilenceAndFadesInAgain() {
        Fixture f;
        f.push(1, 0, 600);
        const auto out = f.render(1000);
        QVERIFY(allEqual(out, kRamp, 600, 1.0f));
        QVERIFY(allEqual(out, 600, 1000, 0.0f));
        QCOMPARE(f.report.heardFrame.load(), int64_t(600));
        f.push(1, 600, 600);
        const auto after = f.render(600);
        QVERIFY(rampsUp(after, 0, kRamp));
        QVERIFY(allEqual(after, kRamp, 600, 1.0f));
    }

    void endOfStreamAndADrainedRingAreReported() {
        Fixture f;
        f.push(1, 0, 300);
        f.pushEnd(1);
        f.report.producerWaiting = true;
        const auto out = f.render(512);
        QVERIFY(allEqual(out, 300, 512, 0.0f));
        QCOMPARE(f.report.endedSerial.load(), uint64_t(1));
        QVERIFY(!f.report.producerWaiting.load());
    }

    void volumeChangeRamps() {
        Fixture f;
        f.push(1, 0, kChunkFrames);
        f.push(1, kChunkFrames, kChunkFrames);
        f.render(512);
        f.request.gain = 0.0f;
        const auto out = f.render(512);
        QVERIFY(out[0] > 0.9f && out[kRamp / 2] > 0.0f && out[kRamp / 2] < 1.0f);
        QVERIFY(allEqual(out, kRamp, 512, 0.0f));
    }
};

QTEST_GUILESS_MAIN(MediaRendererTest)
#include "tst_mediarenderer.moc"
