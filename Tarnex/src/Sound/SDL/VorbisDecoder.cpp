// Ogg Vorbis decoding with stb_vorbis; the single compiled copy of the stb_vorbis implementation.
#include "Tarnex/src/Sound/SDL/VorbisDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <climits>

// The decoder is third-party code compiled here once; its own warnings are not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmisleading-indentation"
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
#pragma GCC diagnostic pop

namespace Tarnex
{
VorbisDecoder::~VorbisDecoder()
{
    if (m_vorbis)
        stb_vorbis_close(m_vorbis);
}

std::unique_ptr<VorbisDecoder> VorbisDecoder::Open(AudioBytes bytes, int& result)
{
    if (!bytes || bytes->empty() || bytes->size() > static_cast<size_t>(INT_MAX))
    {
        result = kAudioErrFileBad;
        return nullptr;
    }
    std::unique_ptr<VorbisDecoder> decoder(new VorbisDecoder());
    int error = 0;
    decoder->m_vorbis = stb_vorbis_open_memory(bytes->data(), static_cast<int>(bytes->size()), &error, nullptr);
    if (!decoder->m_vorbis)
    {
        result = error == VORBIS_outofmem ? kAudioErrMemory : kAudioErrFormat;
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(decoder->m_vorbis);
    if (info.channels <= 0 || info.sample_rate == 0 || info.sample_rate > 384000)
    {
        result = kAudioErrFormat;
        return nullptr;
    }
    decoder->m_bytes = std::move(bytes);
    decoder->m_channels = info.channels >= 2 ? 2 : 1;
    decoder->m_sampleRate = static_cast<int>(info.sample_rate);
    const unsigned int length = stb_vorbis_stream_length_in_samples(decoder->m_vorbis);
    decoder->m_lengthFrames = length > 0 ? static_cast<int64_t>(length) : -1;
    result = kAudioOk;
    return decoder;
}

int64_t VorbisDecoder::Read(float* out, int64_t frameCount)
{
    int64_t done = 0;
    while (done < frameCount)
    {
        const int64_t want = std::min<int64_t>(frameCount - done, INT_MAX / 2);
        const int got = stb_vorbis_get_samples_float_interleaved(
            m_vorbis, m_channels, out + done * m_channels, static_cast<int>(want * m_channels));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

bool VorbisDecoder::Seek(int64_t frame)
{
    if (frame < 0 || (m_lengthFrames >= 0 && frame > m_lengthFrames) || frame > UINT_MAX)
        return false;
    if (frame == 0)
        return stb_vorbis_seek_start(m_vorbis) != 0;
    return stb_vorbis_seek(m_vorbis, static_cast<unsigned int>(frame)) != 0;
}
} // namespace Tarnex
