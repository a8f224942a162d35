// The data-driven monster: its behaviour comes from its parameters and the behaviours on its
// object.
// Stand-in: a creature with its attackable side and its current attack target; the monster and
// creature bases, its own parameters, targets and the battle step come with the creature
// framework.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/combat/Battle.h"

class BaseMob : public AI, public Battle
{
public:
    explicit BaseMob(const String& kindName = String()) : AI(kindName) {}

    // The path the creature walks.
    PathContainer& GetPathContainer() { return GetPath(); }
};
