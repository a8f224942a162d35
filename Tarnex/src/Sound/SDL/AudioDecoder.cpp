// Chooses the decoder of a sound file by its content.
#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"
#include "Tarnex/src/Sound/SDL/Mp3Decoder.h"
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"
#include "Tarnex/src/Sound/SDL/WavDecoder.h"

#include <cstring>

namespace Tarnex
{
std::unique_ptr<AudioDecoder> AudioDecoder::Open(AudioBytes bytes, int& result)
{
    result = kAudioErrFormat;
    if (!bytes || bytes->empty())
    {
        result = kAudioErrFileBad;
        return nullptr;
    }
    if (bytes->size() >= 4 && std::memcmp(bytes->data(), "OggS", 4) == 0)
        return VorbisDecoder::Open(std::move(bytes), result);
    if (WavDecoder::LooksLikeWav(*bytes))
        return WavDecoder::Open(bytes, result);
    if (Mp3Decoder::LooksLikeMp3(*bytes))
        return Mp3Decoder::Open(std::move(bytes), result);
    return nullptr;
}
} // namespace Tarnex
