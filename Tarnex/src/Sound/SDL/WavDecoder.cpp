// Wave decoding through SDL: any format SDL reads, converted once to float mono or stereo.
#include "Tarnex/src/Sound/SDL/WavDecoder.h"

#include "Tarnex/src/Sound/SDL/AudioResult.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace Tarnex
{
bool WavDecoder::LooksLikeWav(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0
        && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

std::unique_ptr<WavDecoder> WavDecoder::Open(const AudioBytes& bytes, int& result)
{
    result = kAudioErrFormat;
    if (!bytes || !LooksLikeWav(*bytes) || bytes->size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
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
    bool ok = pcmBytes > 0 && wave.freq > 0 && wave.channels > 0
        && SDL_BuildAudioCVT(&cvt, wave.format, wave.channels, wave.freq, AUDIO_F32SYS, channels, wave.freq) >= 0;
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
