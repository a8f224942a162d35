// A bed or a table that a room search found inside a room.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

class House;

class HouseItem : public ReferenceCount
{
public:
    explicit HouseItem(const CellPos& at) : cell(at) {}

    CellPos cell;
    // The room that holds it; null until the room is registered. Not owning: the room owns its
    // items, and an item never outlives its room's lists.
    House* room = nullptr;
};
