// An engine music: a streamed sound with its own channel.
#pragma once

#include "Tarnex/src/Resource/IEngineResource.h"
#include "Tarnex/src/Sound/ChannelSource.h"
#include "Tarnex/src/Sound/IAudioData.h"

#include <memory>

namespace Tarnex
{
class Music : public ChannelSource, public AbstractEngineResourceT<kResourceMusic>
{
public:
    Music(std::shared_ptr<IAudioData> data, std::shared_ptr<IAudioChannel> channel)
        : ChannelSource(std::move(channel)), m_data(std::move(data))
    {
    }

    // Applies the volume, then resumes a paused voice or starts a new one from the start.
    void Play() override;

private:
    std::shared_ptr<IAudioData> m_data;
};
} // namespace Tarnex
