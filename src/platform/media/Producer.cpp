/*
 * Pulls audio from the decoder and delivers it at the output rate, either read straight into the
 * caller's buffer or passed through an SDL stream that resamples it. Whether converter_ is set
 * picks the route on each pass of the loop in produce, so a rate change in mid-stream can switch
 * it. Two flags carry the end of the stream from call to call, one for the decoder and one for the
 * converter's tail, and seek resets both.
 */
#include "platform/media/Producer.h"

#include "platform/media/ChunkRing.h"
#include "platform/media/SdlAudio.h"

#include <cmath>

namespace platform {

Producer::Producer(std::unique_ptr<Mp3Decoder> decoder)
    : decoder_(std::move(decoder)), scratch_(kChunkFrames * kOutputChannels) {
    useInputRate(decoder_->sampleRate());
}

Producer::~Producer() {
    if (converter_) {
        sdlAudio()->FreeAudioStream(converter_);
    }
}

void Producer::useInputRate(int rate) {
    // A null converter is accepted only at the output rate; at another rate it means creation
    // failed, and the call tries again.
    if (rate == converterRate_ && (converter_ || rate == kOutputRate)) {
        return;
    }
    if (converter_) {
        sdlAudio()->FreeAudioStream(converter_);
        converter_ = nullptr;
    }
    converterRate_ = rate;
    if (rate != kOutputRate) {
        // Without the library there is no device to play to either.
        if (const SdlAudio* sdl = sdlAudio())
            converter_ = sdl->NewAudioStream(AUDIO_F32SYS, kOutputChannels, rate, AUDIO_F32SYS,
                                             kOutputChannels, kOutputRate);
    }
}

void Producer::seek(double seconds) {
    decoderEnded_ = false;
    flushed_ = false;
    // Drops input and converted audio from before the seek, which would otherwise be played first.
    if (converter_) {
        sdlAudio()->AudioStreamClear(converter_);
    }
    const auto sample = static_cast<int64_t>(std::llround(seconds * decoder_->sampleRate()));
    if (!decoder_->seek(sample)) {
        // With both flags set and the converter empty, the next produce call returns End without
        // reading the decoder.
        decoderEnded_ = true;
        flushed_ = true;
    }
}

size_t Producer::takeConverted(float* out, size_t maxFrames) {
    const int bytes = sdlAudio()->AudioStreamGet(
        converter_, out, static_cast<int>(maxFrames * kOutputChannels * sizeof(float)));
    // A negative result, SDL's sign of failure, counts as no frames.
    return bytes > 0 ? static_cast<size_t>(bytes) / (kOutputChannels * sizeof(float)) : 0;
}

Producer::Status Producer::produce(float* out, size_t maxFrames, size_t& frames) {
    frames = 0;
    while (frames < maxFrames) {
        if (converter_) {
            // Converted audio is drained before more is decoded, so the stream holds little more
            // than one scratch buffer's worth.
            frames += takeConverted(out + frames * kOutputChannels, maxFrames - frames);
            if (frames == maxFrames) {
                break;
            }
            if (decoderEnded_) {
                if (flushed_) {
                    break;
                }
                // The resampler holds back its last samples until flushed; the next pass collects
                // them, and flushed_ then ends the loop.
                sdlAudio()->AudioStreamFlush(converter_);
                flushed_ = true;
                continue;
            }
            size_t got = 0;
            const auto status = decoder_->read(scratch_.data(), kChunkFrames, got);
            if (got > 0 && sdlAudio()->AudioStreamPut(
                               converter_, scratch_.data(),
                               static_cast<int>(got * kOutputChannels * sizeof(float))) != 0) {
                return Status::Error;
            }
            if (status == Mp3Decoder::Status::NewFormat) {
                useInputRate(decoder_->sampleRate());
            } else if (status == Mp3Decoder::Status::End) {
                decoderEnded_ = true;
            } else if (status == Mp3Decoder::Status::Error) {
                // A decoder error is returned only when this call has no frames to give.
                return frames > 0 ? Status::Ok : Status::Error;
            }
            continue;
        }
        if (decoderEnded_) {
            break;
        }
        size_t got = 0;
        const auto status = decoder_->read(out + frames * kOutputChannels, maxFrames - frames, got);
        frames += got;
        if (status == Mp3Decoder::Status::NewFormat) {
            useInputRate(decoder_->sampleRate());
        } else if (status == Mp3Decoder::Status::End) {
            decoderEnded_ = true;
            // Nothing is buffered on the direct route, so the tail counts as flushed at once.
            flushed_ = true;
        } else if (status == Mp3Decoder::Status::Error) {
            return frames > 0 ? Status::Ok : Status::Error;
        }
    }
    // End comes only with an empty call: if 300 frames are left and 1024 are asked for, this call
    // returns Ok with 300 and the next one End.
    return (frames == 0 && decoderEnded_ && flushed_) ? Status::End : Status::Ok;
}

}  // namespace platform
