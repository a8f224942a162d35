// Fuzz target: an MPEG audio file through the audio system, decoded to its end and streamed.
#include "Tarnex/src/Sound/SDL/Mp3Decoder.h"
#include "Tarnex/src/Sound/SDL/WavDecoder.h"
#include "fuzz/SoundFuzzing.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The audio system tries Ogg and wave first; such content has its own targets.
    const bool other = (size >= 4 && std::memcmp(data, "OggS", 4) == 0) || Tarnex::WavDecoder::LooksLikeWav(data, size);
    if (!other && Tarnex::Mp3Decoder::LooksLikeMp3(data, size))
        soundfuzz::PlayThrough(data, size);
    return 0;
}
