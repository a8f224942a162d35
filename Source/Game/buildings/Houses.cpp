// The registry of rooms: the search queue, the frame update with its re-checks, the cell queries
// and the cell tests of the room search.
#include "Source/Game/buildings/Houses.h"

#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"

#include <algorithm>
#include <limits>

namespace
{
// The tuning values a world starts with when no configuration is loaded.
constexpr float kDefaultCheckTime = 2.0f;
constexpr int32_t kDefaultMinArea = 12;
constexpr int32_t kDefaultTotemRadius = 15;
constexpr int32_t kDefaultEffectFor = 3;

// A totem whose identity flag is set on a biome level keeps its room binding.
bool KeepsBinding(const TotemEntity& totem) { return totem.GetFlag() != 0 && GameSession::IsBiome(); }
} // namespace

// Clearing unbinds the totems, which live outside the registry, before its rooms are released.
Houses::~Houses() { Clear(); }

float Houses::CheckTime()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->housechecktime : kDefaultCheckTime;
}

int32_t Houses::MinArea()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->houseminarea : kDefaultMinArea;
}

int32_t Houses::TotemRadius()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->housetotemradius : kDefaultTotemRadius;
}

int32_t Houses::EffectFor()
{
    const Config* config = Config::InstanceIfExists();
    // A configured zero or negative value is raised to 1.
    return std::max(1, config ? config->houseeffectfor : kDefaultEffectFor);
}

bool Houses::StartSearch(const CellPos& cell, bool notify)
{
    // Searches are told apart by start cell alone. A second request for a queued cell succeeds
    // without adding a job, and the first request's completion handler stays in force.
    for (const Ref<HouseIterSearch>& job : m_jobs)
        if (job->GetStart() == cell)
            return true;
    Ref<HouseIterSearch> job(new HouseIterSearch(this, notify ? &Houses::OnSearchDone : &Houses::OnRoomChanged));
    // The totem circles and the existing room are captured now, not when the job reaches the front
    // of the queue.
    job->Start(cell);
    m_jobs.push_back(job);
    return true;
}

void Houses::Update(float dt)
{
    // One job advances per update by at most ten fill cells, so filling 45 cells takes five
    // updates. The local reference keeps the job alive if its completion handler empties the
    // queue, and the front is compared again for the same reason.
    if (!m_jobs.empty())
    {
        const Ref<HouseIterSearch> job = m_jobs.front();
        job->Step();
        if (!job->IsRunning() && !m_jobs.empty() && m_jobs.front() == job)
        {
            // The last job takes the front place, so waiting jobs do not finish strictly in the
            // order they were requested.
            m_jobs.front() = m_jobs.back();
            m_jobs.pop_back();
        }
    }
    // The total is rebuilt on every update from built rooms, so it needs no adjustment when a room
    // opens or disappears.
    m_bedTotal = 0;
    for (size_t i = 0; i < m_rooms.size();)
    {
        House* room = m_rooms[i].Get();
        // Rooms are only flagged elsewhere and leave the list here, once totems have let go of
        // them. A totem for which KeepsBinding holds is left bound.
        if (room->removed)
        {
            for (TotemEntity* totem : TotemEntity::GetAll())
                if (totem->GetRoom() == room && !KeepsBinding(*totem))
                    totem->SetRoom(nullptr);
            // The last room moves into this slot and the index does not advance, so the moved room
            // is handled in the same pass.
            m_rooms[i] = m_rooms.back();
            m_rooms.pop_back();
            continue;
        }
        UpdateMarkers(room, dt);
        UpdateRatTimer(room, dt);
        if (room->recheckTimer > 0.0f)
            room->recheckTimer -= dt;
        else
            i = Recheck(i);
        // Recheck may have erased rooms in front of this one, so the room is read again at the
        // index it returned.
        room = m_rooms[i].Get();
        if (room->built)
            m_bedTotal += room->bedCount;
        ++i;
    }
}

// Checks the room at i once its timer has run out and returns the room's index afterwards, which
// is lower if earlier rooms were erased. The caller must go on with the returned index.
size_t Houses::Recheck(size_t i)
{
    // A counted copy, not a reference into the vector, because the erasures below shift the
    // elements.
    const Ref<House> room = m_rooms[i];
    for (const Ref<HouseItem>& bed : room->beds)
        for (size_t j = 0; j < m_rooms.size();)
        {
            // A bed belongs to one room: another room containing this room's bed is dropped at
            // once. The room being checked is skipped, so it cannot erase itself.
            if (m_rooms[j] != room && m_rooms[j]->ContainsCell(bed->cell))
            {
                m_rooms.erase(m_rooms.begin() + static_cast<std::ptrdiff_t>(j));
                // Erasing in front of the room shifts it down: with i = 4, erasing index 1 leaves
                // the room at 3.
                if (j < i)
                    --i;
                IHouseHost::RebindBeds(nullptr);
                continue;
            }
            ++j;
        }
    bool hasTotem = false;
    for (const TotemEntity* totem : TotemEntity::GetAll())
    {
        const vec2i at = totem->GetCellPos();
        if (!KeepsBinding(*totem) && room->ContainsCell(CellPos{at.x, at.y}))
        {
            hasTotem = true;
            break;
        }
    }
    if (hasTotem)
    {
        // This only queues the search and leaves the room list alone, so i stays valid. The timer
        // restarts at once so that the next update does not check again.
        StartSearch(room->start, true);
        room->recheckTimer = CheckTime();
    }
    else
    {
        // Without a totem inside, the room stays listed until the next update, but clearing built
        // already keeps its beds out of this update's total.
        room->removed = true;
        room->built = false;
    }
    return i;
}

void Houses::Clear()
{
    // Unlike the removal in Update, this unbinds every totem, including those that keep their
    // binding there, since no room remains in the registry.
    for (TotemEntity* totem : TotemEntity::GetAll())
        totem->SetRoom(nullptr);
    m_rooms.clear();
    m_jobs.clear();
    m_bedTotal = 0;
}

void Houses::AddRoom(House* room)
{
    if (!room)
        return;
    // Bounds come first because FindRoomAt depends on them as soon as the room is listed.
    room->ComputeBounds();
    m_rooms.emplace_back(room);
    room->leakMarker = new AniEffect("star_red", kMarkLayer);
    UpdateStars(room);
}

House* Houses::FindRoomAt(const CellPos& cell) const
{
    // Rooms that are not built match too, which lets a new search update a leaking room instead of
    // adding a second one. If several rooms contain the cell, the first in the list wins.
    for (const Ref<House>& room : m_rooms)
        if (room->ContainsCell(cell))
            return room.Get();
    return nullptr;
}

House* Houses::FindBuiltRoomAt(const CellPos& cell) const
{
    for (const Ref<House>& room : m_rooms)
        if (room->built && room->ContainsCell(cell))
            return room.Get();
    return nullptr;
}

HouseItem* Houses::FindHouseItemAt(const CellPos& cell) const
{
    for (const Ref<House>& room : m_rooms)
        for (const Ref<HouseItem>& bed : room->beds)
            if (bed->cell == cell)
                return bed.Get();
    return nullptr;
}

HouseItem* Houses::FindTableAt(const CellPos& cell) const
{
    for (const Ref<House>& room : m_rooms)
        for (const Ref<HouseItem>& table : room->tables)
            if (table->cell == cell)
                return table.Get();
    return nullptr;
}

House* Houses::FindNearestRoom(const CellPos& cell) const
{
    House* nearest = nullptr;
    int64_t best = std::numeric_limits<int64_t>::max();
    for (const Ref<House>& room : m_rooms)
    {
        const CellPos c = room->GetCentreOrStart();
        const int64_t dx = c.x - cell.x, dy = c.y - cell.y;
        // Squared distances are compared in 64 bits: from (10, 10) to a centre at (13, 14) is 9 +
        // 16 = 25. On a tie the earlier room wins, and an empty registry gives null.
        if (dx * dx + dy * dy < best)
        {
            best = dx * dx + dy * dy;
            nearest = room.Get();
        }
    }
    return nearest;
}

bool Houses::IsRegistered(const House* room) const
{
    return std::any_of(m_rooms.begin(), m_rooms.end(), [room](const Ref<House>& r) { return r.Get() == room; });
}

std::vector<CellPos> Houses::GetTotemCells()
{
    std::vector<CellPos> out;
    for (const TotemEntity* totem : TotemEntity::GetAll())
    {
        const vec2i at = totem->GetCellPos();
        out.push_back(CellPos{at.x, at.y});
    }
    return out;
}

void Houses::AddFurniture(const CellPos& cell, bool bed)
{
    // The room's bedCount is left as it was, so after a bed is added the next search finds a
    // different count and evaluates the room in full.
    House* room = FindRoomAt(cell);
    if (!room)
        return;
    Ref<HouseItem> item(new HouseItem(cell));
    item->room = room;
    (bed ? room->beds : room->tables).push_back(item);
}

void Houses::RemoveFurniture(const CellPos& cell)
{
    for (const Ref<House>& room : m_rooms)
        for (std::vector<Ref<HouseItem>>* list : {&room->beds, &room->tables})
            for (auto it = list->begin(); it != list->end(); ++it)
                if ((*it)->cell == cell)
                {
                    (*it)->room = nullptr;
                    // Erasing invalidates the iterator, so the function returns at once, having
                    // removed at most one entry. The back link was cleared first because others
                    // may still hold the item.
                    list->erase(it);
                    return;
                }
}

void Houses::CollectRoomCircles(std::vector<Circle>& out) const
{
    for (const Ref<House>& room : m_rooms)
        if (room->built)
            out.push_back(Circle{room->centre, room->radius});
}

void Houses::RunPendingSearches()
{
    // Each search ends within its cells plus its wall filter; the limit only guards the loop.
    constexpr int32_t kStepLimit = 1000000;
    // The steps are counted over all queued jobs together. Unlike Update, this finishes the
    // searches within the call and keeps their order.
    for (int32_t steps = 0; steps < kStepLimit && !m_jobs.empty(); ++steps)
    {
        const Ref<HouseIterSearch> job = m_jobs.front();
        job->Step();
        if (!job->IsRunning())
            m_jobs.erase(m_jobs.begin());
    }
}

void Houses::SearchFromRoomObjects()
{
    // The cells are a copy, so the loop does not depend on the totem list. Totems sharing a cell
    // lead to one search, because StartSearch skips duplicates.
    for (const CellPos& cell : GetTotemCells())
        StartSearch(cell, true);
    RunPendingSearches();
    for (const Ref<House>& room : m_rooms)
        room->ComputeBounds();
}

int32_t Houses::DoorValue(const CellPos& c) const
{
    const BlockType* front = m_world ? m_world->GetFrontBlock(c.x, c.y) : nullptr;
    // Only the low byte is the door value. Zero means no world, no front block or no door
    // property, so callers can test bits without checking for null first.
    return front && front->properties.HasFlag(Prop_door) ? (front->properties.GetFlags(Prop_door) & 0xFF) : 0;
}

bool Houses::IsDoorCell(const CellPos& c) const
{
    const BlockType* front = m_world ? m_world->GetFrontBlock(c.x, c.y) : nullptr;
    return front && front->HasProperty(Prop_door) && !front->HasProperty(Prop_door_room);
}

bool Houses::IsHatchCell(const CellPos& c) const
{
    const BlockType* block = m_world ? m_world->GetBlockAt(c.x, c.y) : nullptr;
    // The value must be exactly 2 here, whereas the room search tests just that bit: a value of 10
    // has the bit set but does not pass this test.
    return block && !block->HasProperty(Prop_door_room) && block->properties.HasFlag(Prop_door) &&
           (block->properties.GetFlags(Prop_door) & 0xFF) == 2;
}

bool Houses::HasBackWall(const CellPos& c) const { return m_world && m_world->HasOpenWall(c.x, c.y, true); }

// Tests the cell without the plant exception, which callers apply themselves. An inner door
// (Prop_door_room) is not a wall for being blocked or for its door value, so a room can extend
// through it.
bool Houses::IsWallByBlock(const CellPos& c) const
{
    if (!m_world)
        return false;
    const BlockType* front = m_world->GetFrontBlock(c.x, c.y);
    const bool innerDoor = front && front->HasProperty(Prop_door_room);
    if (m_world->IsCellBlockedAt(c.x, c.y) && !innerDoor)
        return true;
    if (front && front->HasProperty(Prop_door) && !innerDoor && (DoorValue(c) & (2 | 8 | 16)) != 0)
        return true;
    // The cell under a hatch counts as a wall, which makes the fill stop there and run the
    // vertical door probe.
    if (IsHatchCell(CellPos{c.x, c.y - 1}))
        return true;
    return front && front->HasProperty(Prop_collide);
}

bool Houses::IsWallCell(const CellPos& c) const
{
    // A plant overrides whatever else makes the cell a wall, so growth inside a room does not
    // divide it. IsFillableCell accepts the same cells.
    if (!m_world || m_world->BlockHasAnyProperty(c.x, c.y, false, {Prop_creep_plant, Prop_predator_plant}))
        return false;
    return IsWallByBlock(c);
}

// Each test below is enough by itself. A cell that fails them all and is not a wall either makes
// the search report a leak.
bool Houses::IsFillableCell(const CellPos& c) const
{
    if (!m_world)
        return false;
    if (m_world->BlockHasAnyProperty(c.x, c.y, false, {Prop_creep_plant, Prop_predator_plant}))
        return true;
    if (HasBackWall(c))
        return true;
    // Below the horizon row, unblocked cells need no back wall. The horizon row itself is
    // excluded, so there and above some other test has to pass.
    if (c.y > m_world->GetHorizonRow() && !m_world->IsCellBlockedAt(c.x, c.y))
        return true;
    const BlockType* front = m_world->GetFrontBlock(c.x, c.y);
    // An inner door can be filled when there is a back block behind it, even if the back wall test
    // failed.
    if (m_world->GetBackBlockIndex(c.x, c.y) >= 0 && front && front->HasProperty(Prop_door_room))
        return true;
    if (m_world->GetThirdBlockIndex(c.x, c.y) >= 0)
        return true;
    return IsHatchCell(c);
}
