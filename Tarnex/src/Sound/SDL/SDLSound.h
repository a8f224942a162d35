// A sound loaded by the SDL audio system: decoded samples or a stream decoded while playing.
#pragma once

#include "Tarnex/src/IO/IStream.h"
#include "Tarnex/src/Sound/IAudioData.h"
#include "Tarnex/src/Sound/SDL/AudioMixer.h"

#include <memory>

namespace Tarnex
{
class SDLSound : public AbstractAudioData
{
public:
    SDLSound(std::shared_ptr<IStream> file, std::shared_ptr<AudioMixer> mixer, std::shared_ptr<const AudioPcm> pcm);
    SDLSound(std::shared_ptr<IStream> file, std::shared_ptr<AudioMixer> mixer,
             std::shared_ptr<AudioStreamBuffer> stream);

    AudioDataType GetType() const override { return m_type; }
    int64_t GetLength() const override;

    // The mixer that plays this sound's voices.
    AudioMixer& Mixer() const { return *m_mixer; }
    // Starts a voice of this sound; 0 when none could start.
    uint32_t PlayVoice(float volume, float pan, int loopCount) const;

private:
    std::shared_ptr<IStream> m_file; // kept for the sound's whole life
    std::shared_ptr<AudioMixer> m_mixer;
    AudioDataType m_type;
    std::shared_ptr<const AudioPcm> m_pcm;
    std::shared_ptr<AudioStreamBuffer> m_stream;
};
} // namespace Tarnex
