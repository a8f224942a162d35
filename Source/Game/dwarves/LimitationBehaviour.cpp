// The dwarf's limitation record and the hero's fill of it.
#include "Source/Game/dwarves/LimitationBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "core/PropertyEnum.h"

#include <algorithm>

// Fills a dwarf's passive limitation record: a hero's fixed limits are set outright, while three
// needs depend on which tags occur in a comma-separated list.
REGISTER_GAME_BEHAVIOUR(LimitationBehaviour)

LimitationBehaviour* LimitationBehaviour::Find(const GameObject* dwarf)
{
    return dwarf ? dwarf->GetComponent<LimitationBehaviour>() : nullptr;
}

void LimitationBehaviour::FillForHero(const String& tags)
{
    std::vector<String> names;
    tags.Split(',', names);
    auto has = [&](const char* tag) { return std::find(names.begin(), names.end(), tag) != names.end(); };
    lockedSlots = {1, 2, 0, 7, 6, 3, 4, 5};
    forbiddenProperties.push_back(Prop_revival);
    skillsLocked = true;
    noSoulKeeping = true;
    noSpirit = true;
    noEquipmentPass = true;
    // These three are assigned rather than combined with the old value, so a later fill without
    // the tag clears the flag again.
    noEatingOrDrinking = has("no_eat_drink");
    noSleep = has("no_sleep");
    noSatiety = has("no_satiety");
}
