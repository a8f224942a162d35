// Base of the engine's playable resources that drive one audio channel (sound channels and music).
#pragma once

#include "Tarnex/src/Sound/IAudioChannel.h"
#include "Tarnex/src/Sound/SoundSource.h"

#include <memory>

namespace Tarnex
{
class ChannelSource : public SoundSource
{
public:
    explicit ChannelSource(std::shared_ptr<IAudioChannel> channel) : m_channel(std::move(channel)) {}
    // Stops the voice: a resource that is gone is never heard again.
    ~ChannelSource() override;

    void Stop() override;
    bool IsPlaying() const override;
    void ApplyVolume(float volume) override;
    IAudioChannel& GetChannel() const { return *m_channel; }

private:
    std::shared_ptr<IAudioChannel> m_channel;
};
} // namespace Tarnex
