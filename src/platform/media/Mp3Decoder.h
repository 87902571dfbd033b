#pragma once

#include "platform/media/MediaFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>

struct mpg123_handle_struct;

namespace platform {

// libmpg123 over a window of an open file (the audio between the tags), decoding to
// interleaved 32-bit float stereo at the stream's own sample rate, gapless.
// One decoder belongs to one thread at a time.
class Mp3Decoder {
public:
    enum class Status { Ok, NewFormat, End, Error };

    // Null when libmpg123 finds no stream there.
    static std::unique_ptr<Mp3Decoder> open(MediaFile file, int64_t audioOffset, int64_t audioEnd);
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    int sampleRate() const { return sampleRate_; }
    // In samples per channel: from a LAME/Xing frame, or estimated from the file's size.
    int64_t lengthSamples() const;
    // The bitrate the stream says (of its first frame), in kb/s, and whether the stream
    // declares itself constant-bitrate (a LAME "Info" frame).
    int headerBitrateKbps() const;
    bool declaredConstantBitrate() const;
    // The audio frames a Xing/Info frame says the stream holds (an estimate without one).
    int64_t declaredFrames() const;

    // Decodes up to `maxFrames` stereo frames into `out`; `frames` is how many came. Junk
    // after the audio that holds no frame within the resynchronisation limit ends the
    // stream; a stream that never gave audio is an error, and so is an end that comes because
    // the file was cut short while it played.
    Status read(float* out, size_t maxFrames, size_t& frames);
    bool seek(int64_t sample);

private:
    Mp3Decoder() = default;
    Status ended() const;

    mpg123_handle_struct* handle_ = nullptr;
    int64_t audioEnd_ = 0;             // in the file
    const MediaFile* file_ = nullptr;  // the handle's
    int sampleRate_ = 0;
    bool decodedAudio_ = false;
    bool junkToTheEnd_ = false;
};

}  // namespace platform
