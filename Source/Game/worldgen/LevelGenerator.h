// The world generator of a new game.
// Stand-in: a plain world from the level description: sky above the horizon row, a rolling
// surface, dirt and then stone below it, a few resource veins, caves with water in their
// floors and the land outline from safe points. Not here yet (it says so in the log): the
// planet's landscape, vegetation, fauna and temperature templates, mountains, sea and coast,
// crystals, the start dwarves, the shop and the enemy home, and the seasonal objects. The start
// point is the middle column on the surface, which stays flat around it, and only the home
// stands there.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>

class LevelConfig;
class World;

class LevelGenerator
{
public:
    // World sizes in cells by the level's size key; unknown keys take the "normal" size.
    struct Size
    {
        int32_t width;
        int32_t height;
    };
    static Size SizeOf(const char* sizeKey);
    // Rows of dirt under the surface before the stone.
    static constexpr int32_t kDirtRows = 6;
    // Rows below the surface that caves keep clear of.
    static constexpr int32_t kCaveTopMargin = 8;

    // Builds the world from the level description with the shared random generator; false when
    // the block table has neither "dirt" nor "stone" (the world is then left as created).
    static bool Generate(World& world, const LevelConfig& level);
    // Columns on either side of the start point's column, this one less, where the surface
    // stays flat.
    static constexpr int32_t kStartClearance = 3;

    // The start point of a single-player world: the middle column, with the row 0 that means
    // "not on the ground yet"; the surface pass puts it one row above the flat ground around it.
    static CellPos PlaceStartPoint(int32_t width);
    // The start objects: the item "home" at the start point (its identity becomes the world's start
    // object), with three columns by two rows cleared around it. Without a "home" item only the
    // space is cleared.
    static void PlaceStartObjects(World& world, const CellPos& start);
};
