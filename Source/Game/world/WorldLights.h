// The world's lights: the static lights of light blocks, windows, lava and lit entities with the
// tree over them, and the dropped entities that glow.
#pragma once

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/render/StaticLightsTree.h"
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
};
