// An engine sound sample: a sound decoded whole, shared by name and played through channels.
#pragma once

#include "Tarnex/src/Resource/IEngineResource.h"
#include "Tarnex/src/Sound/IAudioData.h"

#include <memory>

namespace Tarnex
{
class SoundSample : public AbstractEngineResourceT<kResourceSoundSample>
{
public:
    explicit SoundSample(std::shared_ptr<IAudioData> data) : m_data(std::move(data)) {}
    const std::shared_ptr<IAudioData>& GetData() const { return m_data; }

private:
    std::shared_ptr<IAudioData> m_data;
};
} // namespace Tarnex
