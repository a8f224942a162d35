// Ogg Vorbis decoding with libvorbisfile, reading the file through the engine's stream callbacks.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

#include <cstdint>
#include <limits>
#include <memory>

namespace Tarnex
{
// Plays every part of a chained file in order. Parts with more than two channels are mixed down
// to stereo; parts at another sample rate than the first are resampled to it, so the whole file
// plays at one rate and its length counts exactly the frames Read gives.
class VorbisDecoder : public AudioDecoder
{
public:
    // The highest sample rate taken, and the most frames a file may hold: the mixer addresses a
    // sound's frames in 32 bits, so a longer file (days of sound) is refused.
    static constexpr long kMaxRate = 384000;
    static constexpr int64_t kMaxFrames = std::numeric_limits<int32_t>::max();

    ~VorbisDecoder() override;
    static std::unique_ptr<VorbisDecoder> Open(AudioBytes bytes, int& result);
    int64_t Read(float* out, int64_t frameCount) override;
    bool Seek(int64_t frame) override;

private:
    struct State;
    VorbisDecoder();
    // Decodes more of the current part into the window; false at the end of the file.
    bool DecodeMore();
    void EnterLink(size_t link, int64_t outFrame, int64_t sourceFrame);

    std::unique_ptr<State> m_state;
};
} // namespace Tarnex
