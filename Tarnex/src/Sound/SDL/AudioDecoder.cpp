// Chooses the decoder of a sound file by its content.
#include "Tarnex/src/Sound/SDL/AudioDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"
#include "Tarnex/src/Sound/SDL/Mp3Decoder.h"
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"
#include "Tarnex/src/Sound/SDL/WavDecoder.h"

#include <cstring>

namespace Tarnex
{
// Picks a decoder by the file's content and passes it the shared bytes. The first match wins, so
// the MPEG test sees only data that is neither Ogg nor wave.
std::unique_ptr<AudioDecoder> AudioDecoder::Open(AudioBytes bytes, int& result)
{
    // Stands for the last return, where no test matched.
    result = kAudioErrFormat;
    if (!bytes || bytes->Size() == 0)
    {
        result = kAudioErrFileBad;
        return nullptr;
    }
    const uint8_t* data = bytes->Bytes();
    const size_t size = bytes->Size();
    // The size test comes first so that the comparison stays inside a shorter file.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return VorbisDecoder::Open(std::move(bytes), result);
    if (WavDecoder::LooksLikeWav(data, size))
        return WavDecoder::Open(bytes, result);
    if (Mp3Decoder::LooksLikeMp3(data, size))
        return Mp3Decoder::Open(std::move(bytes), result);
    return nullptr;
}
} // namespace Tarnex
