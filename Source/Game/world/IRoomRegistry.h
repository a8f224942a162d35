// What the world asks of the colony's rooms, which live above it with the buildings: furniture
// joining and leaving rooms, which cells rooms hold, the rooms' centres and radii, and the
// searches from the room-defining objects after a world is loaded. The world's houses answer.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class World;

class IRoomRegistry
{
public:
    // The rooms of a world; null for null and for a world that has none yet. Defined by the world
    // folder, which knows the class, so that a file that only asks about rooms needs no World.h.
    static IRoomRegistry* Of(const World* world);

    // The centre and radius of a built room.
    struct Circle
    {
        CellPos centre;
        int32_t radius = 0;
    };

    // A bed (or table) placed at the cell joins the room there, if any.
    virtual void AddFurniture(const CellPos& cell, bool bed) = 0;
    // The bed or table registered at the cell leaves its room.
    virtual void RemoveFurniture(const CellPos& cell) = 0;
    // Whether a built room holds the cell.
    virtual bool IsRoomCell(const CellPos& cell) const = 0;
    // The centres and radii of the built rooms, in registry order.
    virtual void CollectRoomCircles(std::vector<Circle>& out) const = 0;
    // A search from every room-defining object's cell, run to its end; then the rooms' bounds.
    virtual void SearchFromRoomObjects() = 0;

protected:
    ~IRoomRegistry() = default;
};
