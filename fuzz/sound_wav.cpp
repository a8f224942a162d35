// Fuzz target: a wave file through the audio system (our chunk checks, then SDL's loader),
// decoded to its end and streamed.
#include "Tarnex/src/Sound/SDL/WavDecoder.h"
#include "fuzz/SoundFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Other content would go to another decoder, which has its own target.
    if (Tarnex::WavDecoder::LooksLikeWav(data, size))
        soundfuzz::PlayThrough(data, size);
    return 0;
}
