// Fuzz target: an Ogg Vorbis file through the audio system, decoded to its end and streamed.
#include "fuzz/SoundFuzzing.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Other content would go to another decoder, which has its own target.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        soundfuzz::PlayThrough(data, size);
    return 0;
}
