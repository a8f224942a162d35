// The detection and rating of the colony's rooms (houses) in the block world.
// Stand-in: made for a world by the world's services stage, it keeps the registered rooms with
// the cells the debug view of rooms reads; the room scan that finds them, the ratings and their
// effects come with the buildings.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <vector>

class World;

// One detected room.
class House : public ReferenceCount
{
public:
    // Whether the cell is one of the list.
    static bool Holds(const std::vector<CellPos>& list, const CellPos& cell);
    // The cell's place in the interior list; -1 when it is not there.
    int32_t InteriorIndexOf(const CellPos& cell) const;

    // The cell the room's search started from (a totem's cell).
    CellPos start;
    // Closed and large enough to count as a room.
    bool built = false;
    // Every cell the search visited (interior, walls and doors together), the interior cells and
    // the wall cells.
    std::vector<CellPos> cells;
    std::vector<CellPos> interior;
    std::vector<CellPos> walls;
};

class Houses : public ReferenceCount
{
public:
    explicit Houses(World* world) : m_world(world) {}
    World* GetWorld() const { return m_world; }
    // The world's frame update; nothing yet.
    void Update(float dt) { (void)dt; }
    // Registers a room.
    void AddRoom(House* room);
    const std::vector<Ref<House>>& GetRooms() const { return m_rooms; }
    // The marks of the rooms (their rating stars and leak markers), drawn on top of the world
    // every frame; nothing yet, the marks come with the rating of rooms.
    void DrawEffects() {}

private:
    World* m_world;
    std::vector<Ref<House>> m_rooms;
};
