// The shared questions of the path strategies.
#include "Source/Game/ai/PathStrategyQueries.h"

#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathScratch.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/World.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <algorithm>

namespace
{
constexpr size_t kReservedAttackables = 64;
constexpr size_t kReservedDwarves = 64;
constexpr float kCountRadius = 8.0f;
} // namespace

// The lists come from PathScratch, so a strategy made for one search can start with storage that
// an ended one gave back.
PathStrategyQueries::PathStrategyQueries()
    : m_attackables(PathScratch::TakeListWithRoom<PathAttackable>(kReservedAttackables)),
      m_dwarves(PathScratch::TakeListWithRoom<vec2i>(kReservedDwarves))
{
    // reserve does nothing when the list taken already has the room; otherwise it allocates here,
    // once, instead of in the middle of a search.
    m_attackables.reserve(kReservedAttackables);
    m_dwarves.reserve(kReservedDwarves);
}

PathStrategyQueries::~PathStrategyQueries()
{
    PathScratch::GiveList(m_dwarves);
    PathScratch::GiveList(m_attackables);
}

void PathStrategyQueries::KeepStorageFor(size_t strategies)
{
    // The same room figures as in the constructor, so that a kept list is big enough for the
    // strategy that takes it.
    PathScratch::KeepLists<PathAttackable>(strategies, kReservedAttackables);
    PathScratch::KeepLists<vec2i>(strategies, kReservedDwarves);
}

const std::vector<PathAttackable>& PathStrategyQueries::AttackablesNear(const vec2i& cell, float radiusCells)
{
    // Clearing first keeps the capacity and drops the previous answer, so that without an
    // installed world the caller gets an empty list and not stale objects. Each question about
    // attackables refills this one list, so a reference from an earlier call shows the new
    // content.
    m_attackables.clear();
    if (const IPathStrategyWorld* world = IPathStrategyWorld::Get())
        world->CollectAttackablesNear(cell, radiusCells, m_attackables);
    return m_attackables;
}

int32_t PathStrategyQueries::CountNonCreatureGroupsNear(const vec2i& cell)
{
    int32_t count = 0;
    for (const PathAttackable& a : AttackablesNear(cell, kCountRadius))
        if (a.group != 8)
            ++count;
    return count;
}

int32_t PathStrategyQueries::CountGroupTwoNear(const vec2i& cell)
{
    int32_t count = 0;
    for (const PathAttackable& a : AttackablesNear(cell, kCountRadius))
        if (a.group == 2 && a.second != 1)
            ++count;
    return count;
}

int32_t PathStrategyQueries::NearestCreatureKindSq(const vec2i& cell, float radiusCells)
{
    int32_t best = kNothingNear;
    bool any = false;
    for (const PathAttackable& a : AttackablesNear(cell, radiusCells))
        if (a.kinds & IPathStrategyWorld::kCreatureKind)
        {
            // The first object found sets the value outright and only later ones are compared with
            // it, so kNothingNear is no upper limit for a real distance. Objects at squared
            // distances 9 and 4 give 9, then 4.
            const int32_t d = CellDistanceSq(a.cell, cell);
            best = any ? std::min(best, d) : d;
            any = true;
        }
    return best;
}

bool PathStrategyQueries::HasHostileCreatureNear(const vec2i& cell, float radiusCells)
{
    // Stops at the first match. Unlike NearestCreatureKindSq, it passes over creatures of group 8.
    for (const PathAttackable& a : AttackablesNear(cell, radiusCells))
        if ((a.kinds & IPathStrategyWorld::kCreatureKind) && a.group != 8)
            return true;
    return false;
}

const std::vector<vec2i>& PathStrategyQueries::DwarfCells()
{
    m_dwarves.clear();
    if (const IPathStrategyWorld* world = IPathStrategyWorld::Get())
        world->CollectDwarfCells(m_dwarves);
    return m_dwarves;
}

int32_t PathStrategyQueries::NearestDwarfSq(const vec2i& cell, bool& found)
{
    found = false;
    // Without a dwarf the result stays 0, the same as for a dwarf standing on the cell, so callers
    // must look at found before they use it.
    int32_t best = 0;
    for (const vec2i& dwarf : DwarfCells())
    {
        const int32_t d = CellDistanceSq(dwarf, cell);
        best = found ? std::min(best, d) : d;
        found = true;
    }
    return best;
}

void PathStrategyQueries::CollectBewares(const World* world, std::vector<PathBewareRecord>& out)
{
    // Records are appended and out is not cleared; a null world leaves it as it was.
    if (!world)
        return;
    static const HashString kBeware("beware");
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        if (!entity || !entity->HasProperty(Prop_beware))
            continue;
        PathBewareRecord record;
        record.cell = entity->GetCellPos();
        record.reach = entity->GetParam(kBeware, 3.0f);
        // The cast cuts the fraction off: a value of 2.7 gives radius 2 and radiusSq 4, while
        // reach keeps 2.7.
        record.radius = static_cast<int32_t>(record.reach);
        record.radiusSq = record.radius * record.radius;
        out.push_back(record);
    }
}
