// The game's sound catalogue.
#include "Source/Game/render/Sounds.h"

#include "core/UpdateTrace.h"

#include <algorithm>

Ref<SoundInstance> Sounds::Play(const String& name, const vec2f& position, const vec2f& second)
{
    (void)second;
    if (m_muted || name.empty())
        return Ref<SoundInstance>();
    Ref<SoundInstance> instance(new SoundInstance(name));
    instance->SetPosition(position);
    m_live.push_back(instance);
    return instance;
}

void Sounds::FadeOutInstance(SoundInstance* instance, float seconds)
{
    if (!instance)
        return;
    auto it = std::find_if(m_live.begin(), m_live.end(), [&](const Ref<SoundInstance>& live) { return live.Get() == instance; });
    if (it == m_live.end())
        return;
    // Without audio the fade ends at once.
    instance->m_fadeTime = seconds;
    instance->m_playing = false;
}

void Sounds::StopAll()
{
    for (const Ref<SoundInstance>& instance : m_live)
        instance->m_playing = false;
    m_live.clear();
    m_muted = false;
}

void Sounds::Update(float dt)
{
    UpdateTrace::Record("Sounds", dt);
    std::erase_if(m_live, [](const Ref<SoundInstance>& instance) { return !instance->IsPlaying(); });
}
