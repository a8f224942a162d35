// What a dwarf may not do: a passive record on the dwarf's object that its needs, equipment and
// death handling and the character dialog read to skip their usual rules. A hero dwarf's record
// is filled by its hero behaviour; every other dwarf's stays empty.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>
#include <vector>

class GameObject;

class LimitationBehaviour : public GameBehaviour
{
public:
    // The record on the object (its first behaviour of exactly this class); null when there is
    // none, which means no limitation. Null for a null object.
    static LimitationBehaviour* Find(const GameObject* dwarf);

    // The hero behaviour's fill: all eight equipment slots locked, "revival" items refused, no
    // skill books, no soul keeping, no spirit and no equipment pass; eating and drinking, sleep
    // and satiety by the tags "no_eat_drink", "no_sleep" and "no_satiety" (names separated by
    // ','). Replaces what the record held, except the refused properties, to which "revival" is
    // appended.
    void FillForHero(const String& tags);

    // Equipment slot indices the character dialog disables.
    std::vector<int32_t> lockedSlots;
    // Property ids: an item with any of them is not offered to this dwarf.
    std::vector<int32_t> forbiddenProperties;
    bool skillsLocked = false;
    bool noSoulKeeping = false;
    bool noSleep = false;
    bool noEatingOrDrinking = false;
    bool noSpirit = false;
    bool noEquipmentPass = false;
    bool noSatiety = false;
};
