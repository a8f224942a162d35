// An engine sound sample: a sound decoded whole, shared by name and played through channels.
#pragma once

#include "Tarnex/src/Sound/IAudioData.h"

#include <memory>
#include <string>

namespace Tarnex
{
class SoundSample
{
public:
    static constexpr int kResourceType = 4;

    explicit SoundSample(std::shared_ptr<IAudioData> data) : m_data(std::move(data)) {}
    const std::shared_ptr<IAudioData>& GetData() const { return m_data; }
    void SetName(std::u16string name) { m_name = std::move(name); }
    const std::u16string& GetName() const { return m_name; }

private:
    std::shared_ptr<IAudioData> m_data;
    std::u16string m_name;
};
} // namespace Tarnex
