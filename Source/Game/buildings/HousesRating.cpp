// The rooms' evaluation: overlap, centre and outline, the rating, the stars and the leak marker,
// the rat timer and the completion handlers of the searches.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/RoomCellSet.h"
#include "Source/Game/buildings/RoomRatServices.h"
#include "Source/Game/buildings/TotemEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
// The hardness of the reference wall when the world has no "brick_wall".
constexpr float kReferenceHardness = 12.0f;
// The cell flag that the level generator sets on the topmost blocked cell of each column.
constexpr uint16_t kSurfaceTopFlag = 0x200;

// The differences are squared in 64 bits, so distant cells do not overflow a 32-bit product. A
// result of 1 means the cells share an edge, and a diagonal neighbour gives 2.
int64_t DistanceSq(const CellPos& a, const CellPos& b)
{
    const int64_t dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The comfort of the resource a block yields; 0 without one.
float ResourceComfort(const BlockType* block)
{
    const VoduvResource* resource = block ? block->firstDropResource : nullptr;
    if (!resource || !resource->properties.HasFlag(Prop_comfort))
        return 0.0f;
    return resource->properties.GetFloat(Prop_comfort, 0.0f, 0.0f);
}

// The middle of the cell in world units: cell 3 at size 20 gives 3 * 20 + 10 = 70.
vec2f CellCentre(const CellPos& cell, float size)
{
    return vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
}
} // namespace

// The caller fills the room's cells and walls first, because the outline and the rating are
// computed from them. The overlap is handled before the empty test, so rooms are marked even when
// nothing was visited.
void Houses::EvaluateRoom(const std::vector<CellPos>& visited, const std::vector<CellPos>& overlap, House* room)
{
    if (!room)
        return;
    if (!overlap.empty())
        for (const Ref<House>& other : m_rooms)
        {
            // Rooms already marked must be skipped: the assignment below would otherwise overwrite
            // their mark with false when this overlap does not touch them. Rooms are only marked
            // here, never erased, so the loop over m_rooms stays valid.
            if (other.Get() == room || other->removed)
                continue;
            const RoomCellSet otherInterior(other->interior, true);
            other->removed = std::any_of(overlap.begin(), overlap.end(),
                                         [&otherInterior](const CellPos& cell) { return otherInterior.Has(cell); });
        }
    if (visited.empty())
        return;
    int32_t minX = visited.front().x, maxX = minX, minY = visited.front().y, maxY = minY;
    int64_t sumX = 0, sumY = 0;
    const RoomCellSet inVisited(visited, true);
    for (const CellPos& c : visited)
    {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
        sumX += c.x;
        sumY += c.y;
        // Rows grow downwards, so y - 1 is the cell above. Only cells with another visited cell
        // right above them lose the flag; the top cell of each vertical run keeps it.
        if (m_world && inVisited.Has(CellPos{c.x, c.y - 1}))
            m_world->ClearCellFlags(c.x, c.y, kSurfaceTopFlag);
    }
    room->ComputeBounds();
    const int64_t n = static_cast<int64_t>(visited.size());
    // The mean of the visited cells, cut to whole cells: x values 4, 5 and 7 give 16 / 3 = 5. In a
    // bent room the centre can fall on a cell that is not part of the room.
    room->centre = CellPos{static_cast<int32_t>(sumX / n), static_cast<int32_t>(sumY / n)};
    // Half the diagonal of the box around the visited cells: x from 10 to 16 and y from 4 to 12
    // give hx 3, hy 4 and a radius of 5.
    const int32_t hx = (maxX - minX) / 2, hy = (maxY - minY) / 2;
    room->radius = static_cast<int32_t>(std::sqrt(static_cast<double>(hx) * hx + static_cast<double>(hy) * hy));
    // The wall list is replaced by the ordered walk, so cells the walk did not reach drop out.
    // This must come before RateRoom, which counts these walls, and the stars later move along the
    // same order.
    room->walls = OrderWallOutline(room->centre, room->cells, room->walls);
    RateRoom(room);
    const int32_t count = static_cast<int32_t>(n);
    IHouseHost::Experience("build_house", count, 1.0f);
    IHouseHost::QuestEvent(3, {count, room->centre.x, room->centre.y});
    IHouseHost::QuestEvent(7, {count, room->centre.x, room->centre.y});
}

// The list order matters to OrderWallOutline, whose first step looks only at the first two
// neighbours returned. A cell has at most four, as diagonals do not count.
std::vector<CellPos> Houses::CollectWallNeighbours(const CellPos& cell, const std::vector<CellPos>& walls)
{
    std::vector<CellPos> out;
    for (const CellPos& w : walls)
        if (DistanceSq(w, cell) == 1)
            out.push_back(w);
    return out;
}

// Follows edge-sharing wall cells from the start until it returns there, runs into its own path or
// finds no next cell. In the last two cases the result is an open line rather than a loop.
std::vector<CellPos> Houses::OrderWallOutline(const CellPos& centre, const std::vector<CellPos>& cells,
                                              const std::vector<CellPos>& walls)
{
    std::vector<CellPos> result;
    if (walls.empty())
        return result;
    // The strict comparison keeps the first of several equally far cells, so the same list always
    // gives the same start.
    CellPos start = walls.front();
    for (const CellPos& w : walls)
        if (DistanceSq(w, centre) > DistanceSq(start, centre))
            start = w;
    CellPos current = start;
    CellPos previous = kNoCell;
    const RoomCellSet inRoom(cells, true);
    // The cells of the result: wall cells, or room cells where the walk turned through the room.
    RoomCellSet walked(walls, false, cells);
    // Each step appends one cell at most, so the walk ends within the wall count.
    for (size_t guard = 0; guard <= walls.size(); ++guard)
    {
        const std::vector<CellPos> neighbours = CollectWallNeighbours(current, walls);
        CellPos next = kNoCell;
        // The first step has no direction yet, so the side of the centre sets the clockwise turn.
        // Left of the centre the walk goes up, right of it down; on or above the centre row it
        // goes right, below it left. A corner takes the second branch: at the bottom left (0,4),
        // with neighbours (1,4) and (0,3), the one with the smaller x is (0,3), which leads up.
        if (previous == kNoCell && neighbours.size() >= 2)
        {
            const CellPos a = neighbours[0], b = neighbours[1];
            if (a.x == b.x)
            {
                const CellPos upper = a.y < b.y ? a : b, lower = a.y < b.y ? b : a;
                next = current.x < centre.x ? upper : lower;
            }
            else
            {
                const CellPos right = a.x > b.x ? a : b, left = a.x > b.x ? b : a;
                next = current.y <= centre.y ? right : left;
            }
        }
        else
        {
            std::vector<CellPos> candidates;
            CellPos fallback = kNoCell;
            for (const CellPos& n : neighbours)
            {
                if (n == previous)
                    continue;
                // The start next to the current cell can close the loop. Clearing the candidates
                // forces the direction rule below, which takes the start only when neither the
                // left cell nor the one ahead belongs to the room.
                if (n == start)
                {
                    candidates.clear();
                    fallback = start;
                    break;
                }
                if (walked.Has(n))
                    continue;
                candidates.push_back(n);
            }
            if (candidates.size() == 1)
                next = candidates.front();
            else
            {
                // None or several candidates: the last step d decides. Left is d turned a quarter
                // counterclockwise on screen; after a step right (1,0) to (5,3), left is (5,2) and
                // ahead is (6,3). Left is tried first.
                const CellPos d{current.x - previous.x, current.y - previous.y};
                const CellPos left{current.x + d.y, current.y - d.x};
                const CellPos ahead{current.x + d.x, current.y + d.y};
                if (inRoom.Has(left))
                    next = left;
                else if (inRoom.Has(ahead))
                    next = ahead;
                else
                    next = fallback;
            }
        }
        // The left and ahead cells are not checked against the walked set when chosen, so a walk
        // that re-enters its own path is stopped here, before a cell is added twice. A cell with
        // no next cell is not added either.
        if (next == kNoCell || walked.Has(current))
            break;
        result.push_back(current);
        walked.Add(current);
        previous = current;
        current = next;
        // The loop is closed. The start is already the first entry and is not repeated, so users
        // of the list wrap from the last index to 0.
        if (current == start)
            break;
    }
    return result;
}

// Sums comfort, lights and pests over the cells and hardness over the walls, then weighs them
// against the number of dwellers. Without a world the old rating stays.
void Houses::RateRoom(House* room)
{
    if (!room || !m_world)
        return;
    const BlockType* brick = m_world->FindBlockTypeByName(HashString("brick_wall"));
    const float reference = brick ? brick->extract : kReferenceHardness;
    const BlockType* dirt = m_world->FindBlockTypeByName(HashString("dirt"));
    const uint32_t webHash = HashString("web").Hash();

    float backComfort = 0.0f, frontComfort = 0.0f, lights = 0.0f, pests = 0.0f;
    std::vector<ItemEntity*> comfortable;
    bool comfortableCollected = false;
    for (const CellPos& c : room->cells)
    {
        backComfort += ResourceComfort(m_world->GetBackBlock(c.x, c.y));
        if (const BlockType* front = m_world->GetFrontBlock(c.x, c.y))
        {
            frontComfort += ResourceComfort(front);
            if (front->HasProperty(Prop_light))
                lights += 1.0f;
            if (front->HasProperty(Prop_creep_plant) || front->HasProperty(Prop_predator_plant) ||
                front->name.Hash() == webHash)
                pests += 1.0f;
            // A front block hides the items at its cell: their comfort counts only where there is
            // no front block.
            continue;
        }
        // The item entities are collected once, at the first cell without a front block, and
        // reused for the remaining cells.
        if (!comfortableCollected)
        {
            comfortable = m_world->CollectItemEntities(Prop_comfort);
            comfortableCollected = true;
        }
        for (ItemEntity* entity : comfortable)
            if (entity->ContainsCell(vec2i(c.x, c.y)))
            {
                if (const Item* item = entity->GetItem())
                    frontComfort += item->properties.GetFloat(Prop_comfort, 0.0f, 0.0f);
                // Only the first entity covering the cell counts, so stacked items do not add up.
                // An item covering several such cells is counted once for each of them.
                break;
            }
    }

    int32_t pyramid = 0, walls = 0;
    float wallSum = 0.0f;
    for (const CellPos& c : room->walls)
    {
        const BlockType* front = m_world->GetFrontBlock(c.x, c.y);
        if (!front)
            continue;
        if (front->HasProperty(Prop_pyramid_block))
            ++pyramid;
        // Walls with the dirt property are rated by the "dirt" block's value instead of their own
        // when that type exists. The clamp caps each wall at the reference: against 12, a value of
        // 6 counts 0.5 and 30 counts 1.
        float s = (front->HasProperty(Prop_dirt) && dirt) ? dirt->extract : front->extract;
        s = std::clamp(s, 0.0f, reference);
        ++walls;
        wallSum += s / reference;
    }
    const int32_t wallCount = static_cast<int32_t>(room->walls.size());
    // Strictly more than two thirds, in whole numbers: of 20 walls, 40 / 3 = 13, so 14 are needed.
    // An empty list does not qualify.
    if (pyramid > (wallCount * 2) / 3)
        StoreAchievements::SetAchievement("ACH_I_FARAON");
    // The average covers only walls with a front block. With none it is 0 / 0, a NaN that runs on
    // into r; the floor test below catches it only because it asks r > 0.05f, which is false for
    // NaN.
    const float wallQuality = wallSum / static_cast<float>(walls);

    const AIManager* jobs = AIManager::InstanceIfExists();
    const int32_t living = jobs ? jobs->CountLivingWorkers() : 0;
    // The dwellers to provide for: the smaller of living workers and beds, but at least 1, which
    // also keeps the divisions by d valid. Five workers and three beds give 3, who need 36 cells
    // for full space.
    const float d = static_cast<float>(std::max(1, std::min(living, room->bedCount)));
    const float area = static_cast<float>(static_cast<int32_t>(room->cells.size()) - wallCount);
    const float space = std::clamp(area / (d * 12.0f), 0.0f, 1.0f);
    const float light = std::clamp(lights * 12.0f / area, 0.0f, 1.0f);
    const float pest = std::clamp(pests * 9.0f / area, 0.0f, 1.0f);
    // With d 2, area 24, wall quality 0.5, front comfort 6, one light and no pests or back
    // comfort: 0.15 + 0.125 + 0.45 + 0.075 = 0.8. The comfort terms are not capped on their own,
    // so high comfort can make up for other lacks.
    const float r = space * 0.15f + wallQuality * 0.25f + (frontComfort / (d * 3.0f)) * 0.45f + light * 0.15f -
                    pest * 0.5f + (backComfort / (d * 3.0f)) * 0.15f;
    // Not above 0.05, or not a number (no wall bears a hardness): the floor.
    room->rating = std::min(r > 0.05f ? r : 0.05f, 1.0f);
    room->ratingScale = 1.0f;
    room->ratingCopy = room->rating;
    if (room->rating >= 1.0f)
        StoreAchievements::SetAchievement("ACH_CASTLE");
    // A rating of 0.5 gives 1.5 / 60 = 0.025; with the scale at 1 the rate stays between 1.05 / 60
    // and 2 / 60.
    room->comfortRate = (room->rating / room->ratingScale + 1.0f) / 60.0f;
}

void Houses::UpdateStars(House* room)
{
    if (!room)
        return;
    const int32_t wallCount = static_cast<int32_t>(room->walls.size());
    // The added 1 guarantees a star even without walls, so the division for the step never meets
    // zero. With 45 walls and 20 walls per star there are 3 stars, a step of 15 and the indices 0,
    // 15 and 30.
    const size_t wanted = static_cast<size_t>(wallCount / EffectFor() + 1);
    if (room->stars.size() > wanted)
        room->stars.resize(wanted);
    while (room->stars.size() < wanted)
        room->stars.emplace_back(Ref<AniEffect>(new AniEffect("star", kMarkLayer)), 0);
    const int32_t step = wallCount / static_cast<int32_t>(room->stars.size());
    for (size_t j = 0; j < room->stars.size(); ++j)
        room->stars[j].second = static_cast<int32_t>(j) * step;
}

void Houses::OnSearchDone(House* room, bool built)
{
    if (!room)
        return;
    // The old state is compared before it is overwritten, so a notice goes out only on a change. A
    // broken room is reported only if it has beds, at its first leak or, without leaks, at its
    // start cell.
    if (built && !room->built)
        IHouseHost::BuildNotice(room, room->centre);
    else if (!built && room->built && room->bedCount > 0)
        IHouseHost::CrashNotice(room, room->leaks.empty() ? room->start : room->leaks.front());
    room->built = built;
    OnRoomChanged(room, built);
}

void Houses::OnRoomChanged(House* room, bool built)
{
    if (!room)
        return;
    room->built = built;
    for (TotemEntity* totem : TotemEntity::GetAll())
    {
        const vec2i at = totem->GetCellPos();
        // Totems standing in the room are bound to it whether or not it is built; one that already
        // holds this room is left alone.
        if (totem->GetRoom() != room && room->ContainsCell(CellPos{at.x, at.y}))
            totem->SetRoom(room);
    }
    if (built)
        IHouseHost::RestoreBeds(room);
    else
        IHouseHost::Tutorial("first_house");
}

void Houses::DrawEffects()
{
    for (const Ref<House>& room : m_rooms)
    {
        for (const auto& star : room->stars)
            star.first->Draw();
        if (!room->leaks.empty() && room->leakMarker)
            room->leakMarker->Draw();
    }
}

void Houses::UpdateMarkers(House* room, float dt)
{
    const float size = m_world ? static_cast<float>(m_world->GetCellSize()) : 0.0f;
    const int32_t wallCount = static_cast<int32_t>(room->walls.size());
    for (auto& [star, index] : room->stars)
    {
        star->UpdateAnimations(dt);
        if (star->IsAnyPlaying() || wallCount == 0)
            continue;
        // Moves on one wall cell per finished animation. The test also brings an index back to 0
        // when the wall list has become shorter than it. Equal end points keep the star resting on
        // its cell until the next hop.
        index = index >= wallCount - 1 ? 0 : index + 1;
        const vec2f at = CellCentre(room->walls[static_cast<size_t>(index)], size);
        star->AddAnimation(new AniMove(at, at, kHopTime));
    }
    AniEffect* marker = room->leakMarker.Get();
    if (!marker)
        return;
    marker->UpdateAnimations(dt);
    const int32_t leakCount = static_cast<int32_t>(room->leaks.size());
    if (marker->IsAnyPlaying() || leakCount == 0)
        return;
    const int32_t previous = room->leakIndex;
    // An index of -1 leads to the first leak, and so does one at or past the end of a list that
    // has shrunk.
    const int32_t next = previous + 1 >= leakCount ? 0 : previous + 1;
    room->leakIndex = next;
    const vec2f centre = CellCentre(room->leaks[static_cast<size_t>(next)], size);
    // The range checks must come first, since the old index may no longer fit the list. Leaks that
    // do not share an edge, diagonal ones included, count as a jump.
    const bool jumps =
        previous < 0 || previous >= leakCount ||
        DistanceSq(room->leaks[static_cast<size_t>(previous)], room->leaks[static_cast<size_t>(next)]) > 1;
    if (jumps)
    {
        marker->AddAnimation(new AniMove(centre, centre + vec2f(0.1f, 0.1f), kHopTime));
        return;
    }
    // A value of 0 gives the factor -10 and 1 gives 10, so the marker is scattered to either side
    // of the leak's centre.
    const int32_t a = Random::Int(2), b = Random::Int(2);
    const float y = centre.y + Random::Float() * static_cast<float>(a * 20 - 10);
    const float x = centre.x + Random::Float() * static_cast<float>(b * 20 - 10);
    const vec2f rest(x, y);
    marker->AddAnimation(new AniMove(rest, rest, kHopTime));
}

void Houses::UpdateRatTimer(House* room, float dt)
{
    const RoomRatServices& rats = RoomRatServices::Get();
    // -1 marks a timer without a wait time. It is filled before the countdown, so a fresh wait
    // already loses dt in the same call.
    if (room->ratTimer == -1.0f)
        room->ratTimer = rats.NestWaitTime(room->GetBox());
    // The rating is compared as a percentage: 0.3 counts as 30. Below the minimum comfort the
    // timer runs down; otherwise it stands still, or is reset for a new wait on the next call if
    // it had fallen below the comfort wait time.
    if (rats.MinSpawnComfort() > room->rating * 100.0f)
        room->ratTimer -= dt;
    else if (room->ratTimer < rats.WaitTimeForComfort())
        room->ratTimer = -1.0f;
}
