#pragma once

#include "platform/media/Mp3Decoder.h"

#include <memory>
#include <vector>

struct _SDL_AudioStream;

namespace platform {

// The decode thread's source of output audio: the decoder, and when the stream's sample
// rate is not the output rate (or changes on the way), SDL's converter behind it.
class Producer {
public:
    enum class Status { Ok, End, Error };

    explicit Producer(std::unique_ptr<Mp3Decoder> decoder);
    ~Producer();
    Producer(const Producer&) = delete;
    Producer& operator=(const Producer&) = delete;

    // Positions the stream at `seconds`; past the end it simply ends.
    void seek(double seconds);
    // Up to `maxFrames` output frames (44.1 kHz stereo float) into `out`.
    Status produce(float* out, size_t maxFrames, size_t& frames);

private:
    void useInputRate(int rate);
    size_t takeConverted(float* out, size_t maxFrames);

    std::unique_ptr<Mp3Decoder> decoder_;
    _SDL_AudioStream* converter_ = nullptr;
    int converterRate_ = 0;
    bool decoderEnded_ = false;
    bool flushed_ = false;
    std::vector<float> scratch_;
};

}  // namespace platform
