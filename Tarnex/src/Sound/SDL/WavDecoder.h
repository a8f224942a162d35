// Wave files decoded by SDL and converted to float frames, read back from memory.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

namespace Tarnex
{
class WavDecoder : public AudioDecoder
{
public:
    static bool LooksLikeWav(const std::vector<uint8_t>& bytes);
    static std::unique_ptr<WavDecoder> Open(const AudioBytes& bytes, int& result);
    int64_t Read(float* out, int64_t frameCount) override;
    bool Seek(int64_t frame) override;

private:
    WavDecoder() = default;
    std::vector<float> m_samples;
    int64_t m_frame = 0;
};
} // namespace Tarnex
