// Fuzz target: an Ogg Vorbis file through the audio system, decoded to its end and streamed. A
// file the whole-file decoder of samples takes must decode to exactly VorbisDecoder's frames.
#include "Tarnex/src/IO/VectorData.h"
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"
#include "Tarnex/src/Sound/SDL/VorbisSampleDecoder.h"
#include "fuzz/SoundFuzzing.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void CheckWholeFileDecoding(const uint8_t* data, size_t size)
{
    using namespace Tarnex;
    // Kept across inputs, as the audio system keeps it, so that later inputs meet kept set-ups.
    static VorbisSampleDecoder s_samples;
    VectorData file{std::vector<uint8_t>(data, data + size)};
    AudioPcm pcm;
    if (!s_samples.Decode(file, int64_t{1} << 24, pcm))
        return;
    int result = 0;
    auto decoder = VorbisDecoder::Open(std::make_shared<VectorData>(std::vector<uint8_t>(data, data + size)), result);
    if (!decoder || decoder->Channels() != pcm.channels || decoder->SampleRate() != pcm.sampleRate)
        std::abort();
    std::vector<float> block(static_cast<size_t>(4096 * pcm.channels));
    int64_t done = 0;
    while (const int64_t got = decoder->Read(block.data(), 4096))
    {
        if (done + got > pcm.frames || std::memcmp(block.data(), pcm.samples.data() + done * pcm.channels,
                                                   static_cast<size_t>(got * pcm.channels) * sizeof(float)) != 0)
            std::abort();
        done += got;
    }
    if (done != pcm.frames)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Other content would go to another decoder, which has its own target.
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
    {
        soundfuzz::PlayThrough(data, size);
        CheckWholeFileDecoding(data, size);
    }
    return 0;
}
