// An engine sound channel: one playable copy of a sound sample.
#pragma once

#include "Tarnex/src/Resource/IEngineResource.h"
#include "Tarnex/src/Sound/ChannelSource.h"

#include <memory>

namespace Tarnex
{
class SoundChannel : public ChannelSource, public AbstractEngineResourceT<kResourceSoundChannel>
{
public:
    explicit SoundChannel(std::shared_ptr<IAudioChannel> channel) : ChannelSource(std::move(channel)) {}

    // Stops the voice and plays again from the start.
    void Play() override;
};
} // namespace Tarnex
