// The World script type: a handle on the block world through which scripts read and change cells,
// find block types, stamp rooms, set water, place items and creatures and ask facts of the level.
#pragma once

#include "Source/Game/world/WorldTypes.h"

class World;

struct luaWorld
{
    // The game's current world when the handle is made; not owned.
    World* world = nullptr;
};

// The name of the World's handle metatable.
inline constexpr const char* kWorldType = "World";

// The world sets its home when it is made ready, from its start object, which is after the
// generation scripts run: for them the home is that object's cell already. Answers the home it
// replaced (a world without a start object keeps its home), which RestoreHome puts back.
CellPos LendStartObjectAsHome(World& world);
void RestoreHome(World& world, const CellPos& home);
