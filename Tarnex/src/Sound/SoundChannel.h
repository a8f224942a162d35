// An engine sound channel: one playable copy of a sound sample.
#pragma once

#include "Tarnex/src/Resource/IEngineResource.h"
#include "Tarnex/src/Sound/IAudioChannel.h"
#include "Tarnex/src/Sound/SoundSource.h"

#include <memory>

namespace Tarnex
{
class SoundChannel : public SoundSource, public AbstractEngineResourceT<kResourceSoundChannel>
{
public:
    explicit SoundChannel(std::shared_ptr<IAudioChannel> channel) : m_channel(std::move(channel)) {}
    // Stops the voice.
    ~SoundChannel() override;

    // Stops the voice and plays again from the start.
    void Play() override;
    void Stop() override;
    bool IsPlaying() const override;
    void ApplyVolume(float volume) override;
    IAudioChannel& GetChannel() const { return *m_channel; }

private:
    std::shared_ptr<IAudioChannel> m_channel;
};
} // namespace Tarnex
