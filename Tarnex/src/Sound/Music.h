// An engine music: a streamed sound with its own channel.
#pragma once

#include "Tarnex/src/Resource/IEngineResource.h"
#include "Tarnex/src/Sound/IAudioChannel.h"
#include "Tarnex/src/Sound/IAudioData.h"
#include "Tarnex/src/Sound/SoundSource.h"

#include <memory>

namespace Tarnex
{
class Music : public SoundSource, public AbstractEngineResourceT<kResourceMusic>
{
public:
    Music(std::shared_ptr<IAudioData> data, std::shared_ptr<IAudioChannel> channel)
        : m_data(std::move(data)), m_channel(std::move(channel))
    {
    }
    // Stops the voice.
    ~Music() override;

    // Applies the volume, then resumes a paused voice or starts a new one from the start.
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override;
    void ApplyVolume(float volume) override;
    IAudioChannel& GetChannel() const { return *m_channel; }

private:
    std::shared_ptr<IAudioData> m_data;
    std::shared_ptr<IAudioChannel> m_channel;
};
} // namespace Tarnex
