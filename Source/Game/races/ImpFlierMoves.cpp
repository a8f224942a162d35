// The moves of a flier (the imp, and the pet imps through the shared rules) in the path search:
// any cell that is not blocked and holds no colliding block may be entered, upward only from rows
// no higher than two above the world's topmost used row, a diagonal only past its two side cells;
// in a shared game a door of a player whose cells the imp may not act at is no place to stand.
#include "Source/Game/races/Imp.h"

#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/PropertyEnum.h"

bool Imp::IsBlockedForFlier(const Creature& flier, int32_t x, int32_t y)
{
    if (flier.Creature::IsCellBlocked(x, y, false, vec2i(x, y)))
        return true;
    const IGameWorld* world = IGameWorld::Of(flier.GetWorld());
    return world && world->FrontBlockHasProperty(x, y, Prop_collide);
}

bool Imp::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    return Creature::IsCellBlocked(x, y, flag, from) || [&] {
        const IGameWorld* world = IGameWorld::Of(GetWorld());
        return world && world->FrontBlockHasProperty(x, y, Prop_collide);
    }();
}

bool Imp::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    (void)throughDoors;
    (void)flag;
    return !IsCellBlocked(x, y, false, vec2i(x, y));
}

bool Imp::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    if (GameSession::IsNetworkGame() && GameSession::IsBiome())
        if (const IGameWorld* world = IGameWorld::Of(GetWorld());
            world && world->FrontBlockHasProperty(x, y, Prop_door) &&
            !GameSession::CanActAtCellOf(world->GetCellPlayer(x, y)))
            return false;
    return Creature::CanStandAt(x, y, from);
}

bool Imp::FlierCanMoveUp(int32_t ceilingRow, const SearchNode& node) { return node.node.y >= ceilingRow - 2; }

bool Imp::FlierCanMoveDiagonalUp(const Creature& flier, int32_t ceilingRow, const vec2i& neighbour,
                                 const SearchNode& node)
{
    const vec2i& a = node.node;
    return a.y >= ceilingRow - 2 && !IsBlockedForFlier(flier, a.x, neighbour.y) &&
           !IsBlockedForFlier(flier, neighbour.x, a.y);
}

bool Imp::FlierCanMoveDiagonalDown(const Creature& flier, const vec2i& neighbour, const SearchNode& node)
{
    const vec2i& a = node.node;
    return !IsBlockedForFlier(flier, a.x, neighbour.y) && !IsBlockedForFlier(flier, neighbour.x, a.y);
}

bool Imp::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    return FlierCanMoveUp(m_ceilingRow, node);
}

bool Imp::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return true;
}

bool Imp::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    return FlierCanMoveDiagonalUp(*this, m_ceilingRow, neighbour, node);
}

bool Imp::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    return FlierCanMoveDiagonalDown(*this, neighbour, node);
}
