// A species' own animation names beyond the common table: each name has its slot (40 and up), and
// the definition's animation list fills those slots the common table does not know.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <initializer_list>
#include <span>

class AI;
class TiXmlElement;

struct CreatureAnimation
{
    const char* name;
    int32_t slot;
};

// Grows the creature's animation list to count slots, reads the common names from the element, and
// then the species' names into their slots (an entry already filled stays).
void LoadCreatureAnimations(AI& creature, const TiXmlElement* definition, const char* element,
                            std::span<const CreatureAnimation> names, int32_t count);
// Whether the current animation is the slot's and has finished; a missing one counts as finished.
bool IsCreatureAnimationDone(const AI& creature, int32_t slot);

// Grows the creature's animation list to count slots and fills, from the definition's
// "animations" list, each slot that numberOf gives a name (-1: not one of the creature's own);
// an entry already filled stays.
void LoadOwnAnimations(AI& creature, const TiXmlElement* definition, int32_t count,
                       int32_t (*numberOf)(const String& name));

// One of the numbered animations the creature has, drawn at random; none when it has none of them
// (no draw is made then).
int32_t PickPresentAnimation(const AI& creature, std::initializer_list<int32_t> numbers, int32_t none);
