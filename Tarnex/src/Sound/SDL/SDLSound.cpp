// A sound of the SDL audio system.
#include "Tarnex/src/Sound/SDL/SDLSound.h"

namespace Tarnex
{
// Holds either decoded samples or a stream, settled by the constructor used; that choice decides
// where the length comes from and which mixer Play overload starts a voice.
SDLSound::SDLSound(std::shared_ptr<IStream> file, std::shared_ptr<AudioMixer> mixer,
                   std::shared_ptr<const AudioPcm> pcm)
    : m_file(std::move(file)), m_mixer(std::move(mixer)), m_type(kAudioDataSample), m_pcm(std::move(pcm))
{
}

SDLSound::SDLSound(std::shared_ptr<IStream> file, std::shared_ptr<AudioMixer> mixer,
                   std::shared_ptr<AudioStreamBuffer> stream)
    : m_file(std::move(file)), m_mixer(std::move(mixer)), m_type(kAudioDataStream), m_stream(std::move(stream))
{
}

int64_t SDLSound::GetLength() const
{
    int64_t frames = 0;
    int rate = 0;
    if (m_pcm)
    {
        frames = m_pcm->frames;
        rate = m_pcm->sampleRate;
    }
    else if (m_stream)
    {
        frames = m_stream->LengthFrames();
        rate = m_stream->SampleRate();
    }
    // Also catches a sound with neither source, and keeps a zero rate out of the division.
    if (frames <= 0 || rate <= 0)
        return 0;
    // Multiplying first keeps part seconds: 72000 frames at 48000 give 1500 ms, not 1000.
    return frames * 1000 / rate * kNanosecondsPerMillisecond;
}

uint32_t SDLSound::PlayVoice(float volume, float pan, int loopCount) const
{
    return m_pcm ? m_mixer->Play(m_pcm, volume, pan, loopCount) : m_mixer->Play(m_stream, volume, pan, loopCount);
}
} // namespace Tarnex
