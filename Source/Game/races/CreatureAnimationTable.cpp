// The species' own animation slots.
#include "Source/Game/races/CreatureAnimationTable.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"
#include "core/XmlParam.h"

#include <cstring>

void LoadCreatureAnimations(AI& creature, const TiXmlElement* definition, const char* element,
                            std::span<const CreatureAnimation> names, int32_t count)
{
    std::vector<Ref<IAnimation>>& animations = creature.GetAnimations();
    if (animations.size() < static_cast<size_t>(count))
        animations.resize(static_cast<size_t>(count));
    creature.LoadAnimationList(definition, element);
    const TiXmlElement* list = definition ? XmlParam::FindByPath(definition, element) : nullptr;
    if (!list)
        return;
    for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
    {
        const char* name = ani->Attribute("name");
        const char* value = ani->Attribute("ani");
        if (!name || !value)
            continue;
        for (const CreatureAnimation& named : names)
            if (std::strcmp(name, named.name) == 0 && named.slot >= 0 && named.slot < count &&
                !animations[static_cast<size_t>(named.slot)])
                animations[static_cast<size_t>(named.slot)] = creature.MakeListedAnimation(value);
    }
}

bool IsCreatureAnimationDone(const AI& creature, int32_t slot)
{
    const IAnimation* animation = creature.GetAnimation(slot);
    return !animation || animation->IsFinished();
}
