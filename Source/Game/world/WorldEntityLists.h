// The entities a world owns: the placed item entities and the dropped resource entities, in the
// order they were added.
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

    std::vector<Ref<ItemEntity>> itemEntities;
    std::vector<Ref<DynamicEntity>> droppedEntities;
};
