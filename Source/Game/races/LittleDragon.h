// The little dragon: a fly of its own type code with longer flights around its home centre, hatched
// from dragon eggs; the world holds at most world width / 50 + colony level / 3 of them.
// Stand-in: its flight values, type code and limit; its fire, its bond with the colony and its own
// animations come with its species.
#pragma once

#include "Source/Game/races/Flyes.h"

class LittleDragon : public Flyes
{
public:
    static constexpr int32_t kTypeLittleDragon = 35859;
    static constexpr const char* kKind = "little_dragon";

    LittleDragon(const String& kindName, World* world);

    // The number of live little dragons the world allows: its width / 50 + the colony level / 3.
    static int32_t Limit(int32_t worldWidth, int32_t colonyLevel) { return worldWidth / 50 + colonyLevel / 3; }
};
