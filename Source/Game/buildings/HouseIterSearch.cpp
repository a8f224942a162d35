// The room search's flood fill, door probe, leak handling and finish.
#include "Source/Game/buildings/HouseIterSearch.h"

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

namespace
{
// Whether this machine may act at the cell (a bed of another player's cell is no bed of ours).
bool CanActAtCell(const World& world, const CellPos& cell)
{
    return GameSession::ActsAtAnyCell() || GameSession::CanActAtCellOf(world.GetCellPlayer(cell.x, cell.y));
}

// The eight neighbours, rows above to below, columns left to right.
constexpr CellPos kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
} // namespace

bool HouseIterSearch::InsideAny(const std::vector<Circle>& circles, const CellPos& cell)
{
    for (const Circle& circle : circles)
    {
        // Squared distances avoid a root, and the comparison is strict: with radius 15, an offset
        // of (9, 12) gives 225 < 225, which is false, so that cell is outside.
        const float dx = static_cast<float>(cell.x - circle.x);
        const float dy = static_cast<float>(cell.y - circle.y);
        const float r = static_cast<float>(circle.radius);
        if (dx * dx + dy * dy < r * r)
            return true;
    }
    return false;
}

void HouseIterSearch::Start(const CellPos& cell)
{
    if (m_running || !m_owner)
        return;
    World* world = m_owner->GetWorld();
    m_start = cell;
    m_running = true;
    m_finalIndex = 0;
    // The room is looked up once, before the fill begins. The rest of the search updates this room
    // if there is one and registers a new one otherwise.
    m_existing = m_owner->FindRoomAt(cell);
    m_circles.clear();
    const std::vector<TotemEntity*>& totems = TotemEntity::GetAll();
    const int32_t configured = Houses::TotemRadius();
    for (const TotemEntity* totem : totems)
    {
        int32_t r = configured;
        if (NetworkHelper::IsHlkGameRunning())
        {
            const int32_t n = static_cast<int32_t>(totems.size());
            // Beyond five totems the circles shrink by a fifth of the radius per extra totem, but
            // not below 2. With radius 15, seven totems give 15 - 6 = 9, and ten give 15 - 15 = 0,
            // raised to 2.
            if (n > 5)
                r = std::min(r, std::max(2, r - static_cast<int32_t>(static_cast<double>(r) / 5.0 * (n - 5))));
        }
        else
        {
            r = IHouseHost::ColonyLevel() + configured;
            // Integer halving rounds down: colony level 4 with a configured 15 gives 19, then 9.
            if (GameSession::IsBiome())
                r /= 2;
        }
        const vec2i at = totem->GetCellPos();
        m_circles.push_back(Circle{at.x, at.y, r});
    }
    // The search is already marked as running here, so a start cell outside the world still ends
    // normally: the next step finds an empty queue and finishes with no visited cells.
    if (!world || !world->IsInside(cell))
        return;
    m_queue.Push(world->CellToIndex(cell.x, cell.y));
    m_visited.push_back(cell);
    m_interior.push_back(cell);
}

// A cell counts as visited from the moment it is pushed, not when it is popped, which keeps it
// from being queued twice. Cells outside the world are never visited.
bool HouseIterSearch::Visited(const CellPos& cell) const
{
    const World* world = m_owner->GetWorld();
    return world->IsInside(cell) && m_queue.WasPushed(world->CellToIndex(cell.x, cell.y));
}

void HouseIterSearch::Step()
{
    if (!m_running || !m_owner)
        return;
    // The registry may have flagged the room since the search began. Stopping here skips the
    // completion handler, so a room about to be dropped is not updated or reported.
    if (m_existing && m_existing->removed)
    {
        m_running = false;
        return;
    }
    World* world = m_owner->GetWorld();
    if (!world)
    {
        m_running = false;
        return;
    }
    const int32_t budget = kBudget;
    int32_t handled = 0;
    while (!m_queue.Empty() && handled < budget)
    {
        const CellPos c = world->IndexToCell(m_queue.Pop());
        ++handled;
        // Furniture is collected before the wall test, so a bed or table standing in a wall cell
        // is still found.
        if (const BlockType* front = world->GetFrontBlock(c.x, c.y))
        {
            if (front->HasProperty(Prop_bed) && CanActAtCell(*world, c))
                m_beds.push_back(Ref<HouseItem>(new HouseItem(c)));
            else if (front->HasProperty(Prop_table))
                m_tables.push_back(Ref<HouseItem>(new HouseItem(c)));
        }
        if (m_owner->IsWallCell(c))
        {
            m_walls.push_back(c);
            const CellPos above{c.x, c.y - 1};
            const bool doorHere = m_owner->IsDoorCell(c);
            const bool hatchAbove = m_owner->IsDoorCell(above) && (m_owner->DoorValue(above) & 2) != 0;
            // A hatch is crossed vertically. The cell directly under one is handled like the hatch
            // itself, because IsWallByBlock makes that cell a wall too.
            const bool hatch = (doorHere && (m_owner->DoorValue(c) & 2) != 0) || hatchAbove;
            if (!doorHere && !hatchAbove)
                continue;
            std::vector<CellPos> seeds;
            const CellPos sides[2] = {hatch ? CellPos{c.x, c.y - 1} : CellPos{c.x - 1, c.y},
                                      hatch ? CellPos{c.x, c.y + 1} : CellPos{c.x + 1, c.y}};
            // The side the fill came from has been visited already, so normally just the far side
            // is left to probe. With no side left the probe fails and the door stays a plain wall
            // cell.
            for (const CellPos& s : sides)
                if (world->IsInside(s) && !Visited(s))
                    seeds.push_back(s);
            // When the probe succeeds the door cell does not stop the fill: it goes on to the
            // neighbour loop below and the space behind the door joins this room.
            if (!ProbeThroughDoor(std::move(seeds)))
                continue;
        }
        // A circle's edge acts as a wall. The cell is recorded but its neighbours are not, so open
        // space beyond the totem's reach neither extends the room nor counts as a leak.
        if (!InsideAny(m_circles, c))
        {
            if (!House::Holds(m_walls, c))
                m_walls.push_back(c);
            continue;
        }
        // The start cell is listed from the start on.
        if (!(c == m_start) && !House::Holds(m_walls, c))
            m_interior.push_back(c);
        for (const CellPos& d : kNeighbours)
        {
            const CellPos n{c.x + d.x, c.y + d.y};
            if (world->IsInside(n) && Visited(n))
                continue;
            if (world->IsInside(n) && (m_owner->IsFillableCell(n) || m_owner->IsWallCell(n)))
            {
                m_queue.Push(world->CellToIndex(n.x, n.y));
                m_visited.push_back(n);
            }
            else
            {
                // One neighbour that is outside the world, or neither fillable nor a wall, opens
                // the room. Leak ends the search at once, so the cells still queued are not
                // handled.
                Leak(c, n);
                return;
            }
        }
    }
    if (!m_queue.Empty())
        return;
    // The filter below starts in the step that empties the queue, while finishing waits for a
    // later step that finds no wall left to examine.
    if (m_finalIndex >= static_cast<int32_t>(m_walls.size()))
    {
        FinishFill();
        return;
    }
    // The wall filter: a wall cell whose whole 3 x 3 block was visited lies inside the room.
    for (int32_t examined = 0; examined < budget && m_finalIndex < static_cast<int32_t>(m_walls.size()); ++examined)
    {
        const CellPos w = m_walls[static_cast<size_t>(m_finalIndex)];
        bool enclosed = true;
        // Visited is false outside the world, so a wall at the world's edge is always kept. A
        // pillar surrounded by visited cells is removed from the walls but stays in the visited
        // list.
        for (int32_t dy = -1; dy <= 1 && enclosed; ++dy)
            for (int32_t dx = -1; dx <= 1 && enclosed; ++dx)
                enclosed = Visited(CellPos{w.x + dx, w.y + dy});
        if (enclosed)
        {
            // The last wall takes the freed place and the index stays put, so the moved cell is
            // examined next. This changes the order of the list.
            m_walls[static_cast<size_t>(m_finalIndex)] = m_walls.back();
            m_walls.pop_back();
        }
        else
            ++m_finalIndex;
    }
}

// Runs a complete breadth-first flood in one call, outside the step budget and with its own seen
// set, so a failed probe leaves the main fill untouched. It fails on reaching a circle's edge, the
// world's edge or an open cell, and succeeds once the queue drains.
bool HouseIterSearch::ProbeThroughDoor(std::vector<CellPos> seeds) const
{
    if (seeds.empty())
        return false;
    const World* world = m_owner->GetWorld();
    std::deque<CellPos> queue(seeds.begin(), seeds.end());
    std::unordered_set<int32_t> seen;
    for (const CellPos& s : seeds)
        seen.insert(world->CellToIndex(s.x, s.y));
    while (!queue.empty())
    {
        const CellPos p = queue.front();
        queue.pop_front();
        if (!InsideAny(m_circles, p))
            return false;
        for (const CellPos& d : kNeighbours)
        {
            const CellPos n{p.x + d.x, p.y + d.y};
            if (!world->IsInside(n))
                return false;
            const int32_t index = world->CellToIndex(n.x, n.y);
            if (seen.count(index))
                continue;
            // Plants never count as walls here, which matches IsWallCell. Otherwise a plant could
            // close off a space that the main fill would pass through.
            const bool plant = world->BlockHasAnyProperty(n.x, n.y, false, {Prop_creep_plant, Prop_predator_plant});
            if (!plant && m_owner->IsWallByBlock(n))
                continue;
            // Without a back wall, the next cell passes only if it is unblocked and the cell it is
            // reached from lies below the horizon row, that is, has a larger y.
            if (!m_owner->HasBackWall(n) && (p.y <= world->GetHorizonRow() || world->IsCellBlockedAt(n.x, n.y)))
                return false;
            seen.insert(index);
            queue.push_back(n);
        }
    }
    return true;
}

Ref<House> HouseIterSearch::NewRoom(bool built, bool withWalls) const
{
    Ref<House> room(new House());
    room->start = m_start;
    room->cellCount = static_cast<int32_t>(m_visited.size());
    room->built = built;
    room->cells = m_visited;
    room->interior = m_interior;
    if (withWalls)
        room->walls = m_walls;
    room->bedCount = static_cast<int32_t>(m_beds.size());
    room->recheckTimer = Houses::CheckTime();
    // SetItems also points each item's room at the new room, which the search's own references do
    // not do.
    room->SetItems(m_beds, m_tables);
    room->ComputeBounds();
    return room;
}

void HouseIterSearch::Leak(const CellPos& c, const CellPos& n)
{
    if (!m_existing)
    {
        // A leaking room is registered without walls or evaluation, so that it can show where it
        // is open and be searched again later.
        m_room = NewRoom(false, false);
        m_room->leaks = {c};
        m_owner->AddRoom(m_room.Get());
    }
    else
    {
        House* room = m_existing.Get();
        // The zero rating also forces a full evaluation once the room is closed again, because
        // FinishFill takes its short path only for a rating other than zero.
        room->rating = 0.0f;
        room->leaks.clear();
        // If the open cell used to belong to the room, it is itself the gap; otherwise the last
        // cell inside marks it.
        room->leaks.push_back(House::Holds(room->cells, n) ? n : c);
        // Former walls that no longer test as walls move to the leaks, so several broken wall
        // cells are all reported although the fill stopped at the first opening.
        std::vector<CellPos> kept;
        for (const CellPos& w : room->walls)
        {
            if (m_owner->IsWallCell(w))
                kept.push_back(w);
            else if (!House::Holds(room->leaks, w))
                room->leaks.push_back(w);
        }
        room->walls = std::move(kept);
        m_room = m_existing;
    }
    Finish(false);
}

void HouseIterSearch::FinishFill()
{
    // The area includes walls and doors, not just the interior: with a minimum of 12, a search
    // that visited 11 cells in total is not built.
    const int32_t v = static_cast<int32_t>(m_visited.size());
    if (v < Houses::MinArea())
    {
        if (!m_existing)
        {
            m_room = NewRoom(false, true);
            m_owner->AddRoom(m_room.Get());
        }
        else
            m_room = m_existing;
        Finish(false);
        return;
    }
    if (!m_existing)
    {
        m_room = NewRoom(true, true);
        // Evaluation comes before registration and the notice, because the centre passed to
        // BuildNotice is invalid until the room has been evaluated.
        m_owner->EvaluateRoom(m_visited, m_interior, m_room.Get());
        m_room->recheckTimer = Houses::CheckTime();
        m_owner->AddRoom(m_room.Get());
        IHouseHost::BuildNotice(m_room.Get(), m_room->centre);
        Finish(true);
        return;
    }
    House* room = m_existing.Get();
    m_room = m_existing;
    room->leaks.clear();
    // Equal cell and bed counts are taken as an unchanged room, which is only rated again: 40
    // cells and 2 beds both times keep the old lists. A zero rating or scale always leads to the
    // full update.
    if (room->cellCount == v && room->bedCount == static_cast<int32_t>(m_beds.size()) && room->ratingScale != 0.0f &&
        room->rating != 0.0f)
        m_owner->RateRoom(room);
    else
    {
        room->cellCount = v;
        room->cells = m_visited;
        room->interior = m_interior;
        room->walls = m_walls;
        room->bedCount = static_cast<int32_t>(m_beds.size());
        room->SetItems(m_beds, m_tables);
        // A room evaluated again claims its interior the way a new room does: rooms that its new
        // interior covers are removed, so that no two rooms share interior cells.
        m_owner->EvaluateRoom(m_visited, m_interior, room);
        m_owner->UpdateStars(room);
        IHouseHost::RebindBeds(room);
    }
    Finish(true);
}

void HouseIterSearch::Finish(bool built)
{
    // The flag is cleared before the handler runs, so the handler sees a search that has ended and
    // the registry can drop the job afterwards.
    m_running = false;
    if (m_owner && m_completion && m_room)
        (m_owner->*m_completion)(m_room.Get(), built);
}
