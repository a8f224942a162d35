// Ogg Vorbis decoding with libvorbisfile, reading the file through the engine's stream callbacks.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

#include <memory>

namespace Tarnex
{
// Plays every part of a chained file in order. Parts with more than two channels are mixed down
// to stereo; parts at another sample rate than the first are resampled to it, so the whole file
// plays at one rate and its length counts exactly the frames Read gives.
class VorbisDecoder : public AudioDecoder
{
public:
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
