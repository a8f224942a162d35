// Wave files decoded by SDL after our own chunk checks, converted to float frames and read back
// from memory.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

#include <vector>

namespace Tarnex
{
class WavDecoder : public AudioDecoder
{
public:
    static bool LooksLikeWav(const uint8_t* bytes, size_t size);
    // Checks every chunk length against the bytes present, since SDL sizes its buffers from
    // them. A RIFF or data length that runs past the end (a recording cut short) is shortened
    // in place to the bytes that are there, so the file plays as far as it goes; any other
    // chunk that runs past the end makes the file damaged (false).
    static bool CheckChunks(uint8_t* bytes, size_t size);
    static std::unique_ptr<WavDecoder> Open(const AudioBytes& bytes, int& result);
    int64_t Read(float* out, int64_t frameCount) override;
    bool Seek(int64_t frame) override;

private:
    WavDecoder() = default;
    std::vector<float> m_samples;
    int64_t m_frame = 0;
};
} // namespace Tarnex
