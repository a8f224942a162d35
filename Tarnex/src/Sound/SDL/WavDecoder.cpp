// Wave decoding through SDL after our own chunk checks: any format SDL reads, converted once to
// float mono or stereo.
#include "Tarnex/src/Sound/SDL/WavDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace Tarnex
{
namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void WriteU32(uint8_t* p, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}
} // namespace

bool WavDecoder::LooksLikeWav(const uint8_t* bytes, size_t size)
{
    return size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

bool WavDecoder::CheckChunks(uint8_t* bytes, size_t size)
{
    if (!LooksLikeWav(bytes, size) || size > UINT32_MAX)
        return false;
    // A RIFF length of 0 is read as "unknown" (to the end of the file); what lies past a
    // correct RIFF length is not part of the wave and is not looked at.
    const uint32_t riffLength = ReadU32(bytes + 4);
    if (riffLength > size - 8)
        WriteU32(bytes + 4, uint32_t(size - 8));
    const size_t end = riffLength == 0 ? size : std::min<size_t>(size, size_t(riffLength) + 8);
    size_t at = 12;
    // SDL reads every chunk whose header starts before the RIFF end, even one whose header runs
    // past it, so each of those is checked too.
    while (at < end && size - at >= 8)
    {
        const uint32_t length = ReadU32(bytes + at + 4);
        const size_t room = size - at - 8;
        if (length > room)
        {
            if (std::memcmp(bytes + at, "data", 4) != 0)
                return false;
            WriteU32(bytes + at + 4, uint32_t(room));
            return true;
        }
        // Chunks start on even offsets: an odd length is followed by a pad byte.
        at += 8 + size_t(length) + (length & 1);
    }
    return true;
}

std::unique_ptr<WavDecoder> WavDecoder::Open(const AudioBytes& bytes, int& result)
{
    result = kAudioErrFormat;
    if (!bytes || bytes->Size() > static_cast<size_t>(INT_MAX) || !CheckChunks(bytes->Bytes(), bytes->Size()))
        return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->Bytes(), static_cast<int>(bytes->Size()));
    if (!rw)
        return nullptr;
    SDL_AudioSpec wave{};
    Uint8* pcm = nullptr;
    Uint32 pcmBytes = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wave, &pcm, &pcmBytes))
        return nullptr;
    std::unique_ptr<WavDecoder> decoder(new WavDecoder());
    const int channels = wave.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    bool ok = pcmBytes > 0 && wave.freq > 0 && wave.channels > 0 &&
              SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, AUDIO_F32SYS, channels, wave.freq) >= 0;
    if (ok)
    {
        // The conversion works in place in a buffer big enough for its widest step.
        std::vector<uint8_t> work(static_cast<size_t>(pcmBytes) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
        std::memcpy(work.data(), pcm, pcmBytes);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(pcmBytes);
        ok = cvt.needed ? SDL_ConvertAudio(&cvt) == 0 : true;
        if (ok)
        {
            const size_t outBytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : pcmBytes;
            decoder->m_samples.resize(outBytes / sizeof(float));
            // Less than one sample converts to nothing (refused below).
            if (!decoder->m_samples.empty())
                std::memcpy(decoder->m_samples.data(), work.data(), decoder->m_samples.size() * sizeof(float));
        }
    }
    SDL_FreeWAV(pcm);
    if (!ok || pcmBytes == 0)
        return nullptr;
    decoder->m_channels = channels;
    decoder->m_sampleRate = wave.freq;
    decoder->m_lengthFrames = static_cast<int64_t>(decoder->m_samples.size()) / channels;
    if (decoder->m_lengthFrames == 0)
        return nullptr;
    result = kAudioOk;
    return decoder;
}

int64_t WavDecoder::Read(float* out, int64_t frameCount)
{
    const int64_t n = std::clamp<int64_t>(m_lengthFrames - m_frame, 0, frameCount);
    std::memcpy(out, m_samples.data() + m_frame * m_channels, static_cast<size_t>(n * m_channels) * sizeof(float));
    m_frame += n;
    return n;
}

bool WavDecoder::Seek(int64_t frame)
{
    if (frame < 0 || frame > m_lengthFrames)
        return false;
    m_frame = frame;
    return true;
}
} // namespace Tarnex
