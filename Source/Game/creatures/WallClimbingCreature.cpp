// The wall-climbing part's animations.
#include "Source/Game/creatures/WallClimbingCreature.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"

#include <tinyxml.h>

#include <cstring>

void WallClimbingCreature::LoadParams(const TiXmlElement* definition)
{
    if (!m_climber || m_base < 0)
        return;
    std::vector<Ref<IAnimation>>& animations = m_climber->GetAnimations();
    const auto end = static_cast<size_t>(m_base + kAnimationCount);
    if (animations.size() < end)
        animations.resize(end);
    const TiXmlElement* list = definition ? definition->FirstChildElement("animations") : nullptr;
    if (!list)
        return;
    for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
    {
        const char* name = ani->Attribute("name");
        const char* value = ani->Attribute("ani");
        if (!name || !value)
            continue;
        for (int32_t i = 0; i < kAnimationCount; ++i)
        {
            const auto slot = static_cast<size_t>(m_base + i);
            if (std::strcmp(name, kAnimationNames[i]) == 0 && !animations[slot])
                animations[slot] = m_climber->MakeListedAnimation(value);
        }
    }
}
