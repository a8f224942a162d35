// The questions several path strategies ask for every node they weigh: attackable objects and
// dwarves around a cell, and the entities the dwarves beware of. It keeps its lists' room, so
// that a warm search asks them without allocating.
#pragma once

#include "Source/Game/ai/IPathStrategyWorld.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class World;

// An entity that dwarves keep away from: its cell and its radius in cells (cut to an integer),
// and the radius squared.
struct PathBewareRecord
{
    vec2i cell;
    int32_t radiusSq = 0;
    int32_t radius = 0;
    // The entity's "beware" value as it stands.
    float reach = 3.0f;
};

class PathStrategyQueries
{
public:
    // The value of a distance when nothing is there to measure.
    static constexpr int32_t kNothingNear = 10000;

    // The lists take the storage of an ended strategy's lists when some is kept, and give theirs
    // back at the end (a worker's strategy is made for each of its searches).
    PathStrategyQueries();
    ~PathStrategyQueries();
    PathStrategyQueries(const PathStrategyQueries&) = delete;
    PathStrategyQueries& operator=(const PathStrategyQueries&) = delete;
    // Keeps the lists of the count of strategies on the calling thread's shelves (PathScratch).
    static void KeepStorageFor(size_t strategies);

    // The attackable objects within the radius in cells around the cell (empty without an
    // installed answer); valid until the next call.
    const std::vector<PathAttackable>& AttackablesNear(const vec2i& cell, float radiusCells);
    // How many objects within 8 cells of the cell have a group code other than 8.
    int32_t CountNonCreatureGroupsNear(const vec2i& cell);
    // How many objects within 8 cells of the cell have group code 2 and a second code other
    // than 1.
    int32_t CountGroupTwoNear(const vec2i& cell);
    // The smallest squared cell distance to the cell of an object of the spatial creature kind
    // within the radius; kNothingNear without one.
    int32_t NearestCreatureKindSq(const vec2i& cell, float radiusCells);
    // True when an object of the creature kind within the radius has a group code other than 8.
    bool HasHostileCreatureNear(const vec2i& cell, float radiusCells);
    // The smallest squared cell distance from a dwarf in play to the cell; none when there is no
    // dwarf (then found is false).
    int32_t NearestDwarfSq(const vec2i& cell, bool& found);
    // The cells of the dwarves in play; valid until the next call.
    const std::vector<vec2i>& DwarfCells();

    // Every placed entity of the world with the property "beware", in the world's order.
    static void CollectBewares(const World* world, std::vector<PathBewareRecord>& out);

private:
    std::vector<PathAttackable> m_attackables;
    std::vector<vec2i> m_dwarves;
};
