// The game data a world holds for its loading stages and look-ups: the data sources, resources,
// recipes, item templates and block types, the block indices it caches, and its houses and trees.
#pragma once

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/world/BlockType.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <memory>
#include <vector>

class Trees;

struct WorldDefinitions
{
    ModDataSources dataSources;
    std::vector<VoduvResource> resources;
    // Resource names the enabled mods remove.
    std::vector<HashString> removedResources;
    std::vector<Recipe> recipes;
    std::vector<Ref<Item>> items;
    // Shared with the worlds copied from this one (the world editor's preview).
    std::vector<std::shared_ptr<BlockType>> blockTypes;
    std::vector<BlockType*> animatedBlockTypes;
    // What movement reads of each block type, by block index (WorldPassability.cpp): made again
    // whenever its size differs from the block table's, so replacing the table empties it.
    std::vector<uint32_t> passInfo;
    int32_t dirtIndex = -1;
    int32_t sandIndex = -1;
    int32_t lavaIndex = -1;
    // The block type whose pictures are the water tiles, when the level names no water block.
    int32_t waterIndex = -1;
    Ref<Houses> houses;
    // The growing trees, made by the environment (IWorldEnvironment::MakeTrees), which treesOwner
    // keeps alive.
    Ref<ReferenceCount> treesOwner;
    Trees* trees = nullptr;
};
