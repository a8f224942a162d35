// What the path strategies ask of the subsystems above the search: elevators and rooms
// (buildings), the attackable objects the object manager's spatial index finds around a cell and
// the portals linked to each other (combat), the dwarves in play, and which creatures are bound
// for a cell (the creature registries). Those subsystems install one answer; without it there are
// no elevators, rooms, attackables, portals or dwarves, and no creature is bound anywhere.
#pragma once

#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class AI;

// One attackable object near a cell: its cell, its group code and second code, and its spatial
// kind bits.
struct PathAttackable
{
    vec2i cell;
    int32_t group = 0;
    int32_t second = 0;
    uint32_t kinds = 0;
};

// A magic portal and the cells of the portals linked to it.
struct PathPortalLink
{
    vec2i cell;
    std::vector<vec2i> linked;
};

class IPathStrategyWorld
{
public:
    // The spatial kind bit of the creatures.
    static constexpr uint32_t kCreatureKind = 8;

    // An elevator shaft covers the cell.
    virtual bool HasElevatorAt(const vec2i& cell) const = 0;
    // The cell lies in a detected room (inside its radius around its centre and in its cells).
    virtual bool IsInDetectedRoom(const vec2i& cell) const = 0;
    // Appends the attackable objects that the spatial index returns for the radius in cells
    // around the cell. Callers keep out's room, so that steady searches allocate nothing.
    virtual void CollectAttackablesNear(const vec2i& cell, float radiusCells,
                                        std::vector<PathAttackable>& out) const = 0;
    // Appends the cells of the dwarves still in play.
    virtual void CollectDwarfCells(std::vector<vec2i>& out) const = 0;
    // The creature bound for the cell: one stands there, or one escaping from its cell has it as
    // its path's last point; null for none.
    virtual const AI* FindCreatureBoundFor(const vec2i& cell) const = 0;
    // A live creature of the kind stands at the cell, or one of the kind escaping from its cell
    // has it as its path's last point.
    virtual bool IsKindBoundFor(const vec2i& cell, int32_t kind) const = 0;
    // Appends every magic portal with the cells of the portals linked to it, in the world's order.
    virtual void CollectPortalLinks(std::vector<PathPortalLink>& out) const = 0;

    // The installed answer, or null. Null uninstalls; an installed object uninstalls itself
    // before it is destroyed.
    static const IPathStrategyWorld* Get() { return s_installed; }
    static void Install(const IPathStrategyWorld* world) { s_installed = world; }

protected:
    ~IPathStrategyWorld() = default;

private:
    static inline const IPathStrategyWorld* s_installed = nullptr;
};
