// The World script type: a handle on the block world through which scripts read and change cells,
// find block types, stamp rooms, set water, place items and creatures and ask facts of the level.
#pragma once

class World;

struct luaWorld
{
    // The game's current world when the handle is made; not owned.
    World* world = nullptr;
};

// The name of the World's handle metatable.
inline constexpr const char* kWorldType = "World";
