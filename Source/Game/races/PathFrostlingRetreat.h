// The retreat of the frost folk's and the elves' archers: a search that keeps between a minimum
// and a maximum squared cell distance from the target and in its sight, and that avoids the cells
// where a dwarf stands. The target's cell is taken when the search is made, so a target that goes
// meanwhile leaves nothing behind.
#pragma once

#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/PathRetreat.h"

class AI;
class IEnemyBase;

// The target's cell as the retreat's threat; a base so that it is made before the search.
class FrostlingRetreatThreat : public IPathThreat
{
public:
    explicit FrostlingRetreatThreat(const vec2i& cell) : m_cell(cell) {}
    vec2i GetThreatCell() const override { return m_cell; }

protected:
    ~FrostlingRetreatThreat() = default;

private:
    vec2i m_cell;
};

class PathFrostlingRetreat : private FrostlingRetreatThreat, public PathRetreat
{
public:
    // Extra cost of stepping onto a cell where a dwarf stands.
    static constexpr int32_t kDwarfCellCost = 10;

    PathFrostlingRetreat(AI* owner, PathContainer* container, const IEnemyBase* target, int32_t minimum,
                         int32_t maximum);

    // The plain step rule, refused no more often; a dwarf's cell costs more.
    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;

    // Whether a dwarf stands on the cell: the running game answers (none without it).
    using DwarfAtFn = bool (*)(const vec2i& cell);
    static void SetDwarfAtSource(DwarfAtFn fn) { s_dwarfAt = fn; }

private:
    static inline DwarfAtFn s_dwarfAt = nullptr;
};
