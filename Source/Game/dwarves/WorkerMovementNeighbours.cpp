// The dwarf's answer to the path search: which of the eight cells around a path point it reaches
// in one step and how (walking, stepping up, climbing walls, trees and ladders, autoladders,
// swimming, safe falls, gap jumps, jetpack flight, portals), and the marks it leaves on the new
// points for the next expansion and the walk. Runs for every expansion of every dwarf search:
// constant-time world queries per candidate and no allocation besides the output's growth.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/combat/MHorn.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/World.h"
#include "core/PropertyEnum.h"

namespace
{
// Expands one point of a path search into the steps this dwarf can take from it. It first gathers
// the facts about the current cell, then adds portal exits, then runs each of the eight
// surrounding cells through general refusals and a rule for its direction. Accepted cells become
// points through the search's ExpandNode and receive marks for walls held, fall length, ladder and
// danger. The next expansion reads these marks back from its current point, so the rules and the
// marking at the end must be changed together.
CellPos NbPos(const vec2i& c) { return CellPos{c.x, c.y}; }

// The box around the search's goal in which autoladders may be planned: 5 cells wide centred on
// the goal's column, from the goal's row down 3 rows (edges included).
bool InAutoladderBox(const vec2i& goal, const vec2i& c)
{
    // For a goal at (10,5), cell (12,8) is inside, while (13,8) and (10,4) are outside.
    const int32_t dx = c.x - goal.x;
    const int32_t dy = c.y - goal.y;
    return dx >= -2 && dx <= 2 && dy >= 0 && dy <= 3;
}

// Bits kept in a point's moveFlags. The wall and climbing bits say what the dwarf holds on to at
// that point, and the danger bit passes on to all points expanded from it here.
constexpr uint32_t kFlagWallLeft = 1;
constexpr uint32_t kFlagWallRight = 2;
constexpr uint32_t kFlagClimbing = 4;
constexpr uint32_t kFlagDanger = 8;
constexpr uint32_t kFlagJump = 0x10;
// A fall of this many cells or more needs a parachute or deep water below.
constexpr int32_t kSafeFallLimit = 4;
} // namespace

// The path search's neighbours of a point: the search's point n,
// its goal point s (may be null); appends to out.
void Worker::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    GetNeighbours(out, cur, goal, maker);
}

// Appends to out and never clears it; without a world or a current point it adds nothing. Besides
// the points, it may also change the dwarf's record, where it notes that a beware object closed a
// cell.
void Worker::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* n, PathPoint* s, PathMaker& search)
{
    const World* world = GetMoveWorld();
    if (!world || !n)
        return;
    const vec2i zero(0, 0);
    const vec2i nc = n->Cell();
    // When the goal itself is expanded and its cell is blocked, there is no way on from it.
    if (n == s && IsCellBlocked(nc.x, nc.y, false, zero))
        return;

    // ---- Values taken once per call ----
    PathPoint* p = (n->parent && n->parent != n) ? n->parent : nullptr;
    // Without a goal this is kNoCell, and the goal exceptions below compare against that.
    const vec2i sc = s ? s->Cell() : kNoCell;
    const bool standing = search.IsPassable(n, true, false);
    const bool climbN = CanClimbAt(nc.x, nc.y);
    const bool ladderN = IsLadderAt(nc.x, nc.y);
    const int32_t levelN = Water::GetWaterLevel(*world, NbPos(nc));
    // False without a parent. The start of a search has no parent here even if its parent link
    // points to itself.
    const bool parentEnterable = p && CanEnterCell(p->x, p->y, true, true);
    const int32_t activity = GetActivity();
    const bool calm = activity != kActivityFleeing && activity != kActivityFight;
    const bool deepN = Water::GetWaterDepthAt(*world, NbPos(nc), 3) == 3 || Water::IsLavaCell(*world, NbPos(nc));
    const bool jetpack = HasJetpack();
    const bool parachute = HasParachute();
    const bool autoladders = HasAutoladders();
    const bool injured = GetHealth() < GetEscapeAloneHealth();
    // chainCount holds the length of the fall that led to this point, so non-zero means the dwarf
    // is in the air here.
    const bool nFalls = n->chainCount != 0;
    const bool upAllowed = n->moveValue == 0 || (n->moveValue & 8) != 0;
    // A search without a container is treated as one that wants to end on the goal cell.
    const uint8_t arrival = search.GetContainer() ? search.GetContainer()->arrival : PathContainer::kOnGoal;
    const bool nCanFall = levelN > 0 && Water::CanFallFrom(*world, NbPos(nc));
    // Portals and beware objects are known only to this kind of search; for another kind the
    // pointer is null and both steps are skipped.
    PathWorker* strategy = dynamic_cast<PathWorker*>(&search);
    // Beware objects are ignored as soon as the horn list has an entry, or when the dwarf may not
    // take jobs.
    const bool bewareActive = strategy && MayTakeJobs() && MHorn::GetHorns().empty();
    // Both side tests ask about entering the neighbour from the given cell, so they report a wall
    // the dwarf could press against there.
    const auto blockedLeftOf = [this](const vec2i& x) { return IsCellBlocked(x.x - 1, x.y, false, x); };
    const auto blockedRightOf = [this](const vec2i& x) { return IsCellBlocked(x.x + 1, x.y, false, x); };
    const auto enterable = [this](int32_t x, int32_t y) { return CanEnterCell(x, y, false, true); };
    const auto permeable = [world](const vec2i& c) {
        return world->FrontBlockHasProperty(c.x, c.y, Prop_path_permeable);
    };
    const bool leftN = blockedLeftOf(nc);
    const bool rightN = blockedRightOf(nc);

    // ---- Portal passages come first ----
    if (strategy)
    {
        const AIManager* manager = AIManager::Instance();
        // In siege mode a dwarf that is not yet sheltering may only use portals that end in a
        // shelter cell.
        const bool shelterOnly = manager->IsSiegeMode() && !IsSheltering();
        for (const PathWorker::PortalRecord& portal : strategy->GetPortals())
        {
            if (!(portal.cell == nc))
                continue;
            for (const vec2i& target : portal.linked)
            {
                if (shelterOnly && !manager->IsShelterCell(NbPos(target)))
                    continue;
                if (PathPoint* point = search.ExpandNode(target, search.CellKey(target), n))
                {
                    // Added to the marks the point already has, unlike the assignment for ordinary
                    // steps below. Portal exits also skip the beware, standing and direction
                    // tests.
                    point->moveFlags |= kFlagJump;
                    out.push_back(point);
                }
            }
            // Only the first record for this cell is used; its linked cells are the complete set
            // of exits.
            break;
        }
    }

    // ---- The eight candidates ----
    for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
        {
            if (dx == 0 && dy == 0)
                continue;
            const vec2i c(nc.x + dx, nc.y + dy);
            // The column and row just past the grid pass here; the stand test refuses them.
            if (c.x < 0 || c.x > world->GetWidth() || c.y < 0 || c.y > world->GetHeight())
                continue;

            // 1. Beware objects close the column within their reach.
            if (bewareActive)
            {
                bool beware = false;
                // Comparing columns first spares the walk through the column for records that
                // cannot matter. One match is enough to close the cell.
                for (const PathBewareRecord& record : strategy->GetBewares())
                    if (record.cell.x == c.x && IsColumnClear(record.cell, c, record.radius))
                    {
                        beware = true;
                        break;
                    }
                if (beware)
                {
                    // Set here and not reset in this method, so it remains after the search has
                    // moved on to other points.
                    m_record.workFlags[1] = 1;
                    continue;
                }
            }
            // 2. Full still water next to draining water is dangerous for an injured dwarf.
            const bool danger = injured && Water::GetWaterLevel(*world, NbPos(c)) == 5 &&
                                !Water::CanFallFrom(*world, NbPos(c)) && nCanFall;
            // 3. The base test.
            if (!CanStandAt(c.x, c.y, nc) && !(c == sc && world->CanMoveBetween(NbPos(c), NbPos(nc), true, false)))
                continue;
            // 4.
            const bool enterC = CanEnterCell(c.x, c.y, true, true);
            // 5. After a danger point, cells whose water drains are refused.
            if ((n->moveFlags & kFlagDanger) && Water::CanFallFrom(*world, NbPos(c)))
                continue;

            // 6. The rule of the direction.
            bool accepted = false;
            bool autoladder = false;
            // Stays 0 unless the step down is a real fall, so adding it to the point's count later
            // changes nothing for other steps.
            int32_t fall = 0;
            if (dx == 0 && dy < 0)
            {
                if (!upAllowed)
                    continue;
                // Flying needs neither wall nor ladder. Off the ground, only a cell with the
                // path_permeable property is refused.
                if (jetpack)
                    accepted = standing || !permeable(c);
                else if (nFalls)
                    continue;
                else
                {
                    // When standing, an enterable cell overhead or diagonally above on either side
                    // counts as a way up. When not standing there is none, and something must hold
                    // the dwarf.
                    const bool noWayUp = !standing || (!enterC && !CanEnterCell(nc.x - 1, nc.y - 1, true, true) &&
                                                       !CanEnterCell(nc.x + 1, nc.y - 1, true, true));
                    // The step is free in water above level 1, on a ladder, when standing right
                    // below the goal, or when a way up exists. Otherwise one of the following
                    // cases must carry the climb, tried in order from autoladder to bare walls.
                    const bool mustClimb = levelN <= 1 && (!(c == sc) || !standing) && !ladderN && noWayUp;
                    if (!mustClimb)
                        accepted = true;
                    else if (autoladders && n->chainCount2 < 3 && (InAutoladderBox(sc, c) || m_record.workFlags[3]) &&
                             (n->hold || (!world->IsCellBlocked(NbPos(c), false, false, NbPos(nc)) && standing)))
                    {
                        // The first autoladder cell needs firm standing and an open cell above.
                        // Later ones rely on the hold mark of the previous point, until its
                        // chainCount2 reaches 3 or the climb leaves the goal's box without
                        // workFlags[3] set.
                        accepted = true;
                        autoladder = true;
                    }
                    else if (climbN &&
                             (!p || p->y == nc.y ||
                              (p->y > nc.y && (p->x != nc.x || CanClimbAt(p->x, p->y) || IsLadderAt(p->x, p->y)))))
                        accepted = true;
                    else if (world->BlockHasAnyProperty(nc.x, nc.y, true, {Prop_tree, Prop_can_climb}))
                        accepted = true;
                    else if (p && p->x != nc.x &&
                             ((p->y == nc.y && enterable(p->x, p->y) && !IsCellBlocked(p->x, p->y - 1, false, zero)) ||
                              standing) &&
                             enterable(p->x > nc.x ? nc.x - 1 : nc.x + 1, nc.y - 1))
                        accepted = true;
                    else if (standing || deepN)
                        accepted = leftN || rightN;
                    else
                        accepted = (leftN && (n->moveFlags & kFlagWallLeft)) ||
                                   (rightN && (n->moveFlags & kFlagWallRight)) ||
                                   (leftN && p && p->x > nc.x && parentEnterable) ||
                                   (rightN && p && p->x < nc.x && parentEnterable);
                }
            }
            else if (dx == 0 && dy > 0)
            {
                // Stays false when the step is a controlled descent; only true falls count cells
                // and face the height limit.
                bool falls = false;
                if (standing || jetpack)
                    accepted = true;
                else if (!nFalls)
                {
                    // A dwarf not yet falling can descend into an enterable or climbable cell
                    // without starting a fall.
                    if (enterable(c.x, c.y) || CanClimbAt(c.x, c.y) ||
                        world->BlockHasAnyProperty(c.x, c.y, true, {Prop_tree, Prop_can_climb}))
                        accepted = true;
                    else
                    {
                        const bool leftC = blockedLeftOf(c);
                        const bool rightC = blockedRightOf(c);
                        // Coming straight down or at the start, a wall helps only if it was
                        // already held. Coming from the side, the dwarf can catch either wall
                        // below.
                        if (!p || p->x == nc.x)
                            accepted = (leftC && (n->moveFlags & kFlagWallLeft)) ||
                                       (rightC && (n->moveFlags & kFlagWallRight));
                        else
                            accepted = leftC || rightC;
                        falls = !accepted;
                    }
                }
                else
                    falls = true;
                if (falls)
                {
                    // From a count of 2 the fall becomes 3 and is allowed; from 3 it becomes 4 and
                    // needs a parachute or deep water.
                    fall = n->chainCount + 1;
                    accepted = fall < kSafeFallLimit || parachute;
                    if (!accepted)
                    {
                        // Only a drop into deep water before the first floor is safe.
                        for (int32_t y = c.y; y < world->GetHeight(); ++y)
                        {
                            if (world->IsCellBlocked(c.x, y, false, false, NbPos(zero)))
                                break;
                            if (Water::HasWater(*world, CellPos{c.x, y}, 5))
                            {
                                accepted = true;
                                break;
                            }
                        }
                    }
                }
            }
            else if (dy == 0)
            {
                // Without a jetpack, a dwarf in the air whose previous point was falling too
                // cannot move aside; in the first cell of a fall it still may.
                if (jetpack)
                    accepted = standing || !permeable(c);
                else if (!standing && nFalls && p && p->chainCount != 0)
                    continue;
                else
                {
                    bool decided = false;
                    // Swimming along the surface: water here, none above, and either water below
                    // or a level above 2. This skips the ground and wall rules.
                    if (levelN > 0 && Water::GetWaterLevel(*world, CellPos{nc.x, nc.y - 1}) == 0 &&
                        (Water::GetWaterLevel(*world, CellPos{nc.x, nc.y + 1}) > 0 || levelN > 2))
                    {
                        accepted = true;
                        decided = true;
                    }
                    if (!decided && c == sc)
                    {
                        // Ending on the goal comes first. Once this case applies the answer is
                        // final, even when it is a refusal, so the general rules cannot overturn
                        // it.
                        if ((arrival & PathContainer::kOnGoal) && enterC)
                        {
                            accepted = standing || !world->FrontBlockHasPropertyAt(NbPos(c), Prop_path_permeable);
                            decided = true;
                        }
                        else if (standing &&
                                 ((arrival & PathContainer::kBesideGoal) || IsCellBlocked(c.x, c.y, true, nc)))
                        {
                            // A standing dwarf may plan the goal as its next point when stopping
                            // beside it is enough or when the goal cell is blocked.
                            accepted = true;
                            decided = true;
                        }
                    }
                    if (!decided)
                    {
                        // True when the dwarf has just come up from the cell directly below, so it
                        // may be hanging on a wall here.
                        const bool pBelow = p && p->x == nc.x && p->y == nc.y + 1;
                        if (n->hold)
                            accepted = true;
                        else if ((standing && enterC && calm && !permeable(c)) || enterable(c.x, c.y) ||
                                 IsLadderAt(c.x, c.y))
                        {
                            const uint32_t sideFlag = dx < 0 ? kFlagWallLeft : kFlagWallRight;
                            // True when each wall held on the way up has ended at this height.
                            // With only the left wall held, an open cell on the left makes it
                            // true.
                            const bool wallsOpen = (!(n->moveFlags & kFlagWallLeft) || !leftN) &&
                                                   (!(n->moveFlags & kFlagWallRight) || !rightN);
                            // Off a climb from below without a hold, a step aside is not planned.
                            const bool refused = pBelow && !parentEnterable && !(p->moveFlags & kFlagClimbing) &&
                                                 !(n->moveFlags & sideFlag) && wallsOpen &&
                                                 Water::GetWaterLevel(*world, NbPos(p->Cell())) < 3;
                            accepted = !refused;
                        }
                        else if (!standing)
                            accepted = Water::IsLavaCell(*world, NbPos(nc));
                        else if (pBelow || (!p && !IsGroundAt(nc.x, nc.y + 1)))
                        {
                            // A jump over a one-cell gap, such as from (4,7) to the right: (6,8)
                            // must be ground to land on and (6,7) must not be.
                            const int32_t far = nc.x + 2 * dx;
                            accepted = IsGroundAt(far, nc.y + 1) && !IsGroundAt(far, nc.y);
                        }
                        else
                        {
                            // On ground the dwarf steps off the edge, from the start of its
                            // search too: one standing in a notch beside a hole it dug would
                            // otherwise find no way out of its cell at all, for good.
                            accepted = true;
                        }
                    }
                }
            }
            else if (dy < 0)
            {
                if (!upAllowed)
                    continue;
                // Flying diagonally needs both cells beside the corner open, so the path does not
                // cut through a block's edge.
                if (jetpack)
                    accepted = !world->IsCellBlocked(nc.x, nc.y - 1, false, false, NbPos(nc)) &&
                               !world->IsCellBlocked(c.x, nc.y, false, false, NbPos(nc));
                else if (c == sc && standing && levelN < 3)
                {
                    // Without a jetpack a diagonal step leads only to the goal itself. Upwards one
                    // open cell beside the corner is enough; the downward case below insists on
                    // the cell at the side.
                    if (IsCellBlocked(c.x, nc.y, false, zero) && IsCellBlocked(nc.x, nc.y - 1, false, zero))
                        continue;
                    accepted = (arrival & PathContainer::kBesideGoal) || IsCellBlocked(c.x, c.y, false, zero);
                }
            }
            else
            {
                if (jetpack)
                    accepted = !world->IsCellBlocked(nc.x, nc.y + 1, false, false, NbPos(nc)) &&
                               !world->IsCellBlocked(c.x, nc.y, false, false, NbPos(nc));
                else if (c == sc && standing)
                {
                    if (IsCellBlocked(c.x, nc.y, false, zero))
                        continue;
                    accepted = (arrival & PathContainer::kBesideGoal) || IsCellBlocked(c.x, c.y, false, zero);
                }
            }
            if (!accepted)
                continue;

            // ---- Making the point ----
            PathPoint* point = search.ExpandNode(c, search.CellKey(c), n);
            if (!point)
                continue;
            uint32_t flags = 0;
            if (dx == 0 && dy < 0)
            {
                // Lengthens the upward chain that limits autoladders. A sideways step replaces the
                // value with a count of open cells in the new column.
                point->chainCount2 += n->chainCount2 + 1;
                const bool climbs = climbN || ladderN;
                // Standing, deep liquid or arriving sideways from an enterable cell lets the dwarf
                // take a fresh hold. Otherwise a hold survives only if the previous point had it
                // and the wall or climbable cell is still there, so a climb cannot bridge a gap.
                if (standing || deepN || (p && p->x != nc.x && parentEnterable))
                    flags = (leftN ? kFlagWallLeft : 0) | (rightN ? kFlagWallRight : 0) | (climbs ? kFlagClimbing : 0);
                else
                    flags = (leftN && (n->moveFlags & kFlagWallLeft) ? kFlagWallLeft : 0) |
                            (rightN && (n->moveFlags & kFlagWallRight) ? kFlagWallRight : 0) |
                            (climbs && (n->moveFlags & kFlagClimbing) ? kFlagClimbing : 0);
            }
            else if (dx == 0 && dy > 0)
            {
                const bool leftC = blockedLeftOf(c);
                const bool rightC = blockedRightOf(c);
                // Stepping right off a ledge from x 3 to x 4 and then down, the ledge's own face
                // is the wall on the left and can be held. The far wall counts only if there was
                // also a wall on the left beside the current cell.
                if (p && p->x != nc.x)
                    flags = (leftC && (p->x < nc.x || rightN) ? kFlagWallLeft : 0) |
                            (rightC && (p->x > nc.x || leftN) ? kFlagWallRight : 0);
                else
                    flags = (leftC && (n->moveFlags & kFlagWallLeft) ? kFlagWallLeft : 0) |
                            (rightC && (n->moveFlags & kFlagWallRight) ? kFlagWallRight : 0);
            }
            else if (dy == 0)
                point->chainCount2 = CountOpenCellsInColumn(c, 5);
            // Written for every accepted step, so the autoladder ends with the first step that
            // does not plan one.
            point->hold = autoladder ? 1 : 0;
            point->chainCount += fall;
            // Danger is inherited, so every later point of this path keeps refusing cells whose
            // water drains.
            if (danger || (n->moveFlags & kFlagDanger))
                flags |= kFlagDanger;
            // Replaces any marks the point already had; what should carry on from the previous
            // point must be copied into flags above.
            point->moveFlags = flags;
            out.push_back(point);
        }
}
