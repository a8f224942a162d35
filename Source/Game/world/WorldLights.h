// The world's lights: the static lights of light blocks, windows, lava and lit entities with the
// tree over them, and the dropped entities that glow.
#pragma once

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/render/StaticLightsTree.h"
#include "core/Color3i.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

struct WorldLights
{
    std::vector<StaticLight> staticLights;
    StaticLightsTree staticLightsTree;
    // The dropped entities that glow, gathered again when the glow generation moved on.
    std::vector<Ref<DynamicEntity>> glowingEntities;
    uint32_t glowGeneration = 0;
    bool glowListBuilt = false;
    // The dynamic light of cell corners within a corner light pass, shared by the cells that meet
    // there: two corner columns (by the column's parity), an entry a corner row, each tagged with
    // the pass and the column that filled it.
    struct CornerLight
    {
        uint32_t pass = 0;
        int32_t column = -1;
        Color3i light;
    };
    std::vector<CornerLight> cornerColumns[2];
    uint32_t cornerPass = 0;
    bool cornerPassOpen = false;
};
