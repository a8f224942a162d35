// Named layout animations.
#include "framework/layout/engLayoutAnimationRegistry.h"

engLayoutAnimationRegistry* engLayoutAnimationRegistry::Instance()
{
    static engLayoutAnimationRegistry* s_instance = new engLayoutAnimationRegistry();
    return s_instance;
}

int engLayoutAnimationRegistry::FindAnimation(std::string_view name) const
{
    if (name.empty())
        return -1;
    auto it = m_index.find(HashName(name));
    return it == m_index.end() ? -1 : it->second;
}

engLayoutAnimation* engLayoutAnimationRegistry::GetRegisteredAnimation(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_animations.size()))
        return nullptr;
    return m_animations[static_cast<size_t>(index)].get();
}

int engLayoutAnimationRegistry::RegisterAnimation(std::string_view name, engLayoutAnimation* animation)
{
    std::unique_ptr<engLayoutAnimation> owned(animation);
    if (name.empty() || !owned)
        return -1;
    owned->SetName(HashString(name));
    const int existing = FindAnimation(name);
    if (existing >= 0)
    {
        m_animations[static_cast<size_t>(existing)] = std::move(owned);
        return existing;
    }
    const int index = static_cast<int>(m_animations.size());
    m_index[HashName(name)] = index;
    m_animations.push_back(std::move(owned));
    return index;
}
