// The entities a world owns: the placed item entities and the dropped resource entities, in the
// order they were added, and the list of its warehouses.
#pragma once

#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <vector>

struct WorldEntityLists
{
    // Moves every placed entity to the cell that move gives for its own; those not moved stay.
    template <class Move>
    void MoveItemEntities(Move move)
    {
        for (const Ref<ItemEntity>& entity : itemEntities)
        {
            const vec2i from = entity->GetCellPos();
            const vec2i to = move(from);
            if (to != from)
                entity->SetCellXY(to.x, to.y);
        }
    }

    // The warehouse list becomes the entities found (the placed entities with "warehouse").
    void SetWarehouses(const std::vector<ItemEntity*>& found)
    {
        warehouses.clear();
        for (ItemEntity* entity : found)
            warehouses.push_back(Ref<ItemEntity>(entity));
    }

    std::vector<Ref<ItemEntity>> itemEntities;
    std::vector<Ref<DynamicEntity>> droppedEntities;
    // The warehouses as the world last collected them: when a warehouse is made or broken and when
    // the world is ready. The building of platforms beside them reads it.
    std::vector<Ref<ItemEntity>> warehouses;
};
