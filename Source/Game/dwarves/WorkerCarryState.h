// The dwarf's own state of carrying, hauling and crafting: the capacity it was given, the packs,
// the item it collects, the shared stock's load, the workplace and the way on from a storage.
// Worker holds one as m_carry.
#pragma once

#include "Source/Game/ai/PathMan.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/ReferenceCount.h"
#include "core/SafeRef.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct WorkerCarryState
{
    // -1: the definition's value.
    int32_t baseCapacity = -1;
    std::vector<int32_t> packs;
    Ref<DynamicEntity> collectTarget;
    uint8_t sharedStockLoad = 0;
    uint8_t bringBack = 0;
    SafeRef<ItemEntity> workplace;
    uint8_t wishJob = 0;
    int32_t craftedItems = 0;
    std::vector<DynamicEntity*> gatherCandidates;
    // A fetching dwarf's way from the storage on to its job.
    Ref<PathContainer> onwardPath;
};
