// Ogg Vorbis decoding with stb_vorbis over bytes in memory.
#pragma once

#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

struct stb_vorbis;

namespace Tarnex
{
class VorbisDecoder : public AudioDecoder
{
public:
    ~VorbisDecoder() override;
    static std::unique_ptr<VorbisDecoder> Open(AudioBytes bytes, int& result);
    int64_t Read(float* out, int64_t frameCount) override;
    bool Seek(int64_t frame) override;

private:
    VorbisDecoder() = default;
    AudioBytes m_bytes;
    stb_vorbis* m_vorbis = nullptr;
};
} // namespace Tarnex
