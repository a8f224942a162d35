// The world's registry of rooms (houses): it runs the room searches from totems one at a time,
// keeps each room with its cells, beds and tables, re-checks every room on a timer, rates the
// rooms, moves their stars and leak markers, and answers the cell queries of the dwarves, the
// job system and the world.
#pragma once

#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/HouseIterSearch.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class World;

class Houses : public ReferenceCount, public IRoomRegistry
{
public:
    // Cells of the outline walk that mean "none".
    static constexpr CellPos kNoCell = InvalidCellPosition;
    // Seconds a star or the leak marker takes for one hop.
    static constexpr float kHopTime = 0.3f;
    // The draw layer of the stars and the leak marker.
    static constexpr int32_t kMarkLayer = 97;

    explicit Houses(World* world) : m_world(world) {}
    ~Houses() override;
    World* GetWorld() const { return m_world; }

    // ---- Searches and the frame ----
    // Queues a search at the cell unless a queued one starts there already; its completion is
    // OnSearchDone with notify, else OnRoomChanged. Always true.
    bool StartSearch(const CellPos& cell, bool notify);
    // Steps the first search, then each room: removal, markers, rat timer, re-check, bed total.
    void Update(float dt);
    // Releases every room and every search.
    void Clear();
    const std::vector<Ref<HouseIterSearch>>& GetJobs() const { return m_jobs; }
    int32_t GetBedTotal() const { return m_bedTotal; }

    // ---- Rooms ----
    // Registers the room with its leak marker and stars.
    void AddRoom(House* room);
    const std::vector<Ref<House>>& GetRooms() const { return m_rooms; }
    // The first room whose cells hold the cell (built or not); null when none.
    House* FindRoomAt(const CellPos& cell) const;
    House* FindBuiltRoomAt(const CellPos& cell) const;
    // The first bed (or table) over all rooms at the cell; null when none.
    HouseItem* FindHouseItemAt(const CellPos& cell) const;
    HouseItem* FindTableAt(const CellPos& cell) const;
    // The room whose centre (start cell before it has one) is nearest; null without rooms.
    House* FindNearestRoom(const CellPos& cell) const;
    bool IsRegistered(const House* room) const;
    // The cells of the live totems, in their list's order.
    static std::vector<CellPos> GetTotemCells();

    // ---- What the world asks ----
    void AddFurniture(const CellPos& cell, bool bed) override;
    void RemoveFurniture(const CellPos& cell) override;
    bool IsRoomCell(const CellPos& cell) const override { return FindBuiltRoomAt(cell) != nullptr; }
    void CollectRoomCircles(std::vector<Circle>& out) const override;
    void SearchFromRoomObjects() override;
    // Steps the queued searches, each to its end, until none is left (at most the step limit).
    void RunPendingSearches();

    // ---- Cell tests ----
    // A door or hatch that is not an inner door.
    bool IsDoorCell(const CellPos& c) const;
    // The cell bounds a room.
    bool IsWallCell(const CellPos& c) const;
    // The cell may lie inside a room.
    bool IsFillableCell(const CellPos& c) const;
    // Rules 2 to 5 of the wall test (the plants not looked at).
    bool IsWallByBlock(const CellPos& c) const;
    // The cell has a back wall and nothing solid in front of it.
    bool HasBackWall(const CellPos& c) const;
    // The door value of the front block (direction bits); 0 without a door.
    int32_t DoorValue(const CellPos& c) const;
    // A hatch at the cell (front, else back block): its door value is exactly 2, not an inner door.
    bool IsHatchCell(const CellPos& c) const;

    // ---- Evaluation and rating ----
    // Removes the rooms the overlap cells reach into, computes bounds, centre, radius and the
    // wall outline, rates the room and raises its experience and quest events.
    void EvaluateRoom(const std::vector<CellPos>& visited, const std::vector<CellPos>& overlap, House* room);
    // The walk along the outline of the walls, clockwise with rows growing downwards, from the
    // wall cell farthest from the centre.
    static std::vector<CellPos> OrderWallOutline(const CellPos& centre, const std::vector<CellPos>& cells,
                                                 const std::vector<CellPos>& walls);
    // The wall cells at squared distance 1 from the cell, in list order.
    static std::vector<CellPos> CollectWallNeighbours(const CellPos& cell, const std::vector<CellPos>& walls);
    // The rating between 0.05 and 1 and the comfort rate.
    void RateRoom(House* room);
    // As many stars as "houseeffectfor" wall cells call for, spread evenly over the walls.
    void UpdateStars(House* room);
    // The completion handlers of the searches.
    void OnSearchDone(House* room, bool built);
    void OnRoomChanged(House* room, bool built);
    // The stars of every room and the leak markers of the rooms that leak.
    void DrawEffects();

    // ---- Per-room steps of the update ----
    void UpdateMarkers(House* room, float dt);
    void UpdateRatTimer(House* room, float dt);

    // Tuning values, from the configuration when there is one.
    static float CheckTime();
    static int32_t MinArea();
    static int32_t TotemRadius();
    // Wall cells per star; a value below 1 counts as 1.
    static int32_t EffectFor();

private:
    // Re-checks the room at index i; returns the index to go on from.
    size_t Recheck(size_t i);

    World* m_world;
    std::vector<Ref<House>> m_rooms;
    int32_t m_bedTotal = 0;
    std::vector<Ref<HouseIterSearch>> m_jobs;
};
