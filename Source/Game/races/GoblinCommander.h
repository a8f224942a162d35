// The goblin raids' commander: where raiders and other surface folk may pitch a camp.
// Stand-in: only the camp-site queries that the frost folk uses are here. The raids themselves,
// their spawn parameters and the levelling of a site belong to the goblin raids, which grow this
// class; until then the camp distance keeps its default and no site is levelled.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class IGameWorld;

class GoblinCommander
{
public:
    // "params/distance" of the goblin raids' spawn parameters until they read it.
    static constexpr int32_t kDefaultCampDistance = 20;
    // The run of level surface cells a camp stands on.
    static constexpr int32_t kSiteWidth = 3;

    // The candidate camp sites: runs of three level surface cells (the open cells on the first
    // blocked cell of their columns, in one row), walking outward on both sides from the colony's
    // start column beyond the distance. Each site lists its cells left to right.
    static std::vector<std::vector<vec2i>> FindCampSites(int32_t distance);
    static std::vector<std::vector<vec2i>> FindCampSites(const IGameWorld& world, int32_t distance);
    // Levels the first suitable site on the stretch of columns and answers its cell, or (0, 0)
    // when none was found. Stand-in: no site is levelled yet, so the answer is always (0, 0).
    static vec2i TerraformCampSite(int32_t fromColumn, int32_t toColumn);
    static int32_t GetCampDistance() { return s_campDistance; }
    static void SetCampDistance(int32_t cells) { s_campDistance = cells; }

private:
    static inline int32_t s_campDistance = kDefaultCampDistance;
};
