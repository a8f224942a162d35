// One room search: a flood fill from a cell over the cells that may lie inside a room, stopped at
// walls, doors, hatches and the totem circles, stepped a budget of cells at a time. It registers
// or updates the room it found and hands it to its completion handler.
#pragma once

#include "Source/Game/ai/IndexQueue.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/HouseItem.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class Houses;

class HouseIterSearch : public ReferenceCount
{
public:
    // The cells handled per step.
    static constexpr int32_t kBudget = 10;

    // The owner's handler that a finished search calls with the room and whether it is built.
    using Completion = void (Houses::*)(House* room, bool built);

    struct Circle
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t radius = 0;
    };

    HouseIterSearch(Houses* owner, Completion completion) : m_owner(owner), m_completion(completion) {}

    // Starts at the cell: the room already there (if any), the totem circles, the first cell.
    // Ignored while running or without an owner.
    void Start(const CellPos& cell);
    // One budget of the fill; a leak or the end of the wall filter finishes the search.
    void Step();
    bool IsRunning() const { return m_running; }
    const CellPos& GetStart() const { return m_start; }
    // The room the search registered or updated; null until it has one.
    House* GetRoom() const { return m_room.Get(); }
    const std::vector<Circle>& GetCircles() const { return m_circles; }
    const std::vector<CellPos>& GetVisited() const { return m_visited; }
    const std::vector<CellPos>& GetInterior() const { return m_interior; }
    const std::vector<CellPos>& GetWalls() const { return m_walls; }

    // Whether the cell lies strictly inside one of the circles.
    static bool InsideAny(const std::vector<Circle>& circles, const CellPos& cell);

private:
    // Whether a door or hatch at the seeds leads into closed space inside the circles.
    bool ProbeThroughDoor(std::vector<CellPos> seeds) const;
    // The fill reached the open cell n from c.
    void Leak(const CellPos& c, const CellPos& n);
    // The queue and the wall filter are done.
    void FinishFill();
    // A new room of the search's lists.
    Ref<House> NewRoom(bool built, bool withWalls) const;
    void Finish(bool built);
    bool Visited(const CellPos& cell) const;

    Houses* m_owner;
    Completion m_completion;
    std::vector<Circle> m_circles;
    std::vector<Ref<HouseItem>> m_beds;
    std::vector<Ref<HouseItem>> m_tables;
    std::vector<CellPos> m_visited;
    std::vector<CellPos> m_interior;
    std::vector<CellPos> m_walls;
    IndexQueue m_queue;
    CellPos m_start;
    Ref<House> m_existing;
    Ref<House> m_room;
    bool m_running = false;
    int32_t m_finalIndex = 0;
};
