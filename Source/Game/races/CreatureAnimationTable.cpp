// The species' own animation slots.
#include "Source/Game/races/CreatureAnimationTable.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/render/IAnimation.h"
#include "core/XmlParam.h"

#include <cstdlib>
#include <cstring>

// Fills a creature's animation list by slot number from its XML definition. Two loaders first grow
// the list to the wanted count and then let entries claim empty slots, so a slot filled earlier,
// be it by the common list or by a first duplicate, keeps its animation. The two queries read the
// same slots back and treat an empty one as a normal case.
void LoadCreatureAnimations(AI& creature, const TiXmlElement* definition, const char* element,
                            std::span<const CreatureAnimation> names, int32_t count)
{
    std::vector<Ref<IAnimation>>& animations = creature.GetAnimations();
    // The list grows before anything is read and is not cut here, so the slots below count can be
    // indexed further down.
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

// An empty slot answers true, so a caller waiting for the end of an animation is not held up by a
// creature that lacks it.
bool IsCreatureAnimationDone(const AI& creature, int32_t slot)
{
    const IAnimation* animation = creature.GetAnimation(slot);
    return !animation || animation->IsFinished();
}

void LoadOwnAnimations(AI& creature, const TiXmlElement* definition, int32_t count,
                       int32_t (*numberOf)(const String& name))
{
    std::vector<Ref<IAnimation>>& animations = creature.GetAnimations();
    if (animations.size() < static_cast<size_t>(count))
        animations.resize(static_cast<size_t>(count));
    if (const TiXmlElement* list = definition ? definition->FirstChildElement("animations") : nullptr)
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
        {
            const char* name = ani->Attribute("name");
            const char* value = ani->Attribute("ani");
            // An entry without a name gets -1 and is skipped like a foreign one. Only negative
            // numbers are filtered, so numberOf has to stay below count.
            const int32_t number = name ? numberOf(String(name)) : -1;
            if (number < 0 || !value || animations[static_cast<size_t>(number)])
                continue;
            animations[static_cast<size_t>(number)] = creature.MakeListedAnimation(value);
        }
}

// Collects the numbers whose slot is filled, at most eight of them, and draws evenly: with 41 and
// 43 present out of 41, 42 and 43, each comes up about half the time. A number listed twice counts
// twice.
int32_t PickPresentAnimation(const AI& creature, std::initializer_list<int32_t> numbers, int32_t none)
{
    int32_t present[8];
    int32_t count = 0;
    for (int32_t number : numbers)
        if (count < 8 && creature.GetAnimation(number))
            present[count++] = number;
    return count > 0 ? present[std::rand() % count] : none;
}
