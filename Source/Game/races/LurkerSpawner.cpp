// The lurker colony spawner: visits, their decay, candidates, the colonies and the record.
#include "Source/Game/races/LurkerSpawner.h"

#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/DestroyOutFrustumBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TimeStampBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/races/LurkerCellEvent.h"
#include "Source/Game/races/LurkerColonyAwakener.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/RecordIo.h"

#include <algorithm>
#include <deque>

// Turns cells that are visited often enough into sites for lurker colonies. Position events raise
// a count per cell, and a cell that reaches the threshold becomes a candidate stamped with its
// latest visit. Two repeating tasks use this data: one fades and forgets visits, the other drops
// stale candidates and builds a colony at the freshest. Colonies are children of the spawner's
// transform, so those children serve both for the cap and for the distance new candidates must
// keep. The per-cell lists share one size and are indexed through IndexOf; m_candidateCells and
// m_candidateTimes run in parallel, so an entry must be added or removed in both.
REGISTER_GAME_BEHAVIOUR(LurkerSpawner)

namespace
{
// Widened to 64 bits before subtracting, so that neither the differences nor their squares
// overflow for distant cells. The result is squared, so limits compared with it must be squared as
// well.
int64_t LurkerCellDistanceSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A cell outside the grid or without a front block has none of the properties, so callers may ask
// about the row below the last one.
bool LurkerBlockHasAny(const IGameWorld& grid, int32_t x, int32_t y, std::initializer_list<int32_t> properties)
{
    const BlockType* block = grid.IsInside(x, y) ? grid.GetFrontBlock(x, y) : nullptr;
    return block && block->HasAnyPropertyOrBase(properties);
}

// Objects near a colony site, kept so that the attempts allocate nothing once warm.
QuadTrees::QuadTree::PointList s_lurkerNearSite;

const vec2i kLurkerNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
} // namespace

LurkerSpawner::LurkerSpawner() { SetSaveable(true); }

LurkerSpawner::~LurkerSpawner() { RemoveGlobalEventListeners(this); }

const IGameWorld* LurkerSpawner::Grid() const
{
    return IGameWorld::Of(GetOwner() ? GetOwner()->GetWorld() : CurrentWorld);
}

// Cells are numbered row by row: with a width of 200, cell (5, 3) has index 5 + 3 * 200 = 605. The
// index is also held against the list's real size, so before Awake has sized the lists every cell
// gives -1.
int32_t LurkerSpawner::IndexOf(const vec2i& cell) const
{
    const IGameWorld* grid = Grid();
    if (!grid || !grid->IsInside(cell.x, cell.y))
        return -1;
    const int64_t index = static_cast<int64_t>(cell.x) + static_cast<int64_t>(cell.y) * grid->GetWidth();
    return index < static_cast<int64_t>(m_visitCounts.size()) ? static_cast<int32_t>(index) : -1;
}

void LurkerSpawner::Awake()
{
    // Old listeners go first, so that a second Awake does not count every visit twice.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(
        HashString(GetParam(HashString("event_position_change"))),
        GlobalEventListener{new LurkerCellEvent<LurkerSpawner>(this, &LurkerSpawner::OnPositionChange), this});
    m_visitFreq = BehaviourParamFloat(*this, "visit_freq");
    // The parameters ending in "_min" are minutes; they are kept in seconds, like the clock and
    // the timer they are compared with.
    m_visitDuration = BehaviourParamFloat(*this, "visit_duration_min") * 60.0f;
    m_activeDuration = BehaviourParamFloat(*this, "active_duration_min") * 60.0f;
    m_spawnInterval = BehaviourParamFloat(*this, "spawn_interval_min") * 60.0f;
    const IGameWorld* grid = Grid();
    // This distance is given in cells but kept in squared world units, because colonies are
    // compared by position. A distance of 20 with cells of 60 gives 1200, kept as 1440000. The
    // distance to the home cell below stays in cells.
    const float distance = BehaviourParamFloat(*this, "distance") * static_cast<float>(grid ? grid->GetCellSize() : 60);
    m_colonyDistanceSq = distance * distance;
    m_maxColonies = BehaviourParamFloat(*this, "max_colonies");
    m_minLevel = BehaviourParamInt(*this, "level");
    // A level of 0 stands for "not given", so a minimum of 0 cannot be configured.
    if (m_minLevel == 0)
        m_minLevel = kDefaultLevel;
    const float home = BehaviourParamFloat(*this, "distance_to_warehouse");
    m_homeDistanceSq = home * home;
    const size_t cells = grid ? static_cast<size_t>(grid->GetWidth()) * static_cast<size_t>(grid->GetHeight()) : 0;
    m_visitCounts.assign(cells, 0);
    m_lastVisit.assign(cells, 0.0f);
    m_listed.assign(cells, 0);
    // A cell is listed once at most: room for every cell, so that the colony's walking never grows
    // the list in play.
    m_visitedCells.reserve(cells);
    // The visited list may already hold cells, while the flags were just cleared. Setting them
    // again keeps such a cell from being listed a second time on its next visit.
    for (const vec2i& cell : m_visitedCells)
        if (const int32_t index = IndexOf(cell); index >= 0)
            m_listed[static_cast<size_t>(index)] = 1;
}

// Gives the three per-cell lists one common size and forgets all visits; the candidates are left
// alone.
void LurkerSpawner::SizeCells(size_t cells)
{
    m_visitCounts.assign(cells, 0);
    m_lastVisit.assign(cells, 0.0f);
    m_listed.assign(cells, 0);
    m_visitedCells.clear();
    m_visitedCells.reserve(cells);
}

// Each task asks for its own repetition after its work, so leaving out Repeat would end it after
// one run.
void LurkerSpawner::Start()
{
    GetScheduler().Schedule([] { return DelayOfSeconds(kSpawnPeriod); },
                            [this](tsc::TaskContext context) {
                                TrySpawnColony();
                                context.Repeat();
                            });
    GetScheduler().Schedule([] { return DelayOfSeconds(kDecayPeriod); },
                            [this](tsc::TaskContext context) {
                                DecayVisits();
                                context.Repeat();
                            });
}

void LurkerSpawner::Update(float dt)
{
    Behaviour::Debugger::Clear();
    TaskBehaviour::Update(dt);
    // Only adds up time; TrySpawnColony compares it with the interval and sets it back.
    m_spawnTimer += dt;
}

// The event holds a pointer to this spawner, so the listener is removed here as well as in the
// destructor, whichever comes first.
void LurkerSpawner::OnDestroy() { RemoveGlobalEventListeners(this); }

void LurkerSpawner::OnPositionChange(const vec2i& cell)
{
    const IGameWorld* grid = Grid();
    // Rows grow downwards, so this ignores the surface and the first rows below it: with the
    // horizon at row 20, row 22 is ignored and row 23 counts.
    if (!grid || cell.y < grid->GetHorizonRow() + 3)
        return;
    const int32_t index = IndexOf(cell);
    if (index < 0)
        return;
    const size_t at = static_cast<size_t>(index);
    m_visitCounts[at] += 1;
    m_lastVisit[at] = WorldClock;
    // The threshold is a number of visits: a duration of 10 minutes and a frequency of 0.1 give
    // 600 * 0.1 = 60. From then on each further visit refreshes the candidate's time, which keeps
    // it from going stale and puts it ahead of the others.
    if (static_cast<float>(m_visitCounts[at]) >= m_visitDuration * m_visitFreq)
    {
        auto found = std::find(m_candidateCells.begin(), m_candidateCells.end(), cell);
        if (found != m_candidateCells.end())
            m_candidateTimes[static_cast<size_t>(found - m_candidateCells.begin())] = WorldClock;
        else if (IsCandidateRefused(cell))
            return;
        else
        {
            m_candidateCells.push_back(cell);
            m_candidateTimes.push_back(WorldClock);
        }
    }
    if (!m_listed[at])
    {
        m_listed[at] = 1;
        m_visitedCells.push_back(cell);
    }
}

// Needs a grid, which OnPositionChange has checked before calling. The tests cover what makes a
// cell unfit for a colony: closeness to another colony or to home, stony or bricken ground below,
// a room, water, or an item standing there.
bool LurkerSpawner::IsCandidateRefused(const vec2i& cell) const
{
    const IGameWorld* grid = Grid();
    const float size = static_cast<float>(grid->GetCellSize());
    const vec2f centre(static_cast<float>(cell.x) * size + size / 2.0f,
                       static_cast<float>(cell.y) * size + size / 2.0f);
    if (GetTransform())
        for (const Transform* colony : GetTransform()->GetChildren())
        {
            const vec2f at = colony->GetPosition();
            const float dx = at.x - centre.x;
            const float dy = at.y - centre.y;
            // Both sides are squared world units, measured from the cell's centre, while the home
            // test below works in squared cells.
            if (dx * dx + dy * dy < m_colonyDistanceSq)
                return true;
        }
    const CellPos& home = grid->GetHomeCell();
    if (static_cast<float>(LurkerCellDistanceSq(cell, vec2i(home.x, home.y))) < m_homeDistanceSq)
        return true;
    if (LurkerBlockHasAny(*grid, cell.x, cell.y + 1, {Prop_stony, Prop_bricken}))
        return true;
    World* world = GetOwner() ? GetOwner()->GetWorld() : CurrentWorld;
    const CellPos pos{cell.x, cell.y};
    if (const IRoomRegistry* rooms = IRoomRegistry::Of(world); rooms && rooms->IsRoomCell(pos))
        return true;
    if (world && IWorldEnvironment::Get().HasWater(*world, pos, 3))
        return true;
    for (const Ref<ItemEntity>& entity : grid->GetItemEntities())
        if (entity && entity->ContainsCell(cell))
            return true;
    return false;
}

// Fades the counts of cells that are no longer visited and takes cells that have been quiet for
// the whole duration off the list. The index moves on only when the current entry stays.
void LurkerSpawner::DecayVisits()
{
    const float now = WorldClock;
    for (size_t i = 0; i < m_visitedCells.size();)
    {
        const int32_t index = IndexOf(m_visitedCells[i]);
        if (index < 0)
        {
            ++i;
            continue;
        }
        const size_t at = static_cast<size_t>(index);
        const float elapsed = now - m_lastVisit[at];
        if (elapsed > m_visitDuration)
        {
            m_visitCounts[at] = 0;
            m_lastVisit[at] = 0.0f;
            m_listed[at] = 0;
            // The last entry fills the gap, which is cheap because the order of this list carries
            // no meaning. The index is not advanced, so the moved entry is examined next.
            m_visitedCells[i] = m_visitedCells.back();
            m_visitedCells.pop_back();
            continue;
        }
        if (elapsed > m_visitFreq * m_visitDuration && m_visitCounts[at] > 0)
        {
            // Moving the time forward spaces the losses: with a duration of 600 seconds and a
            // frequency of 0.1, one visit is lost after each further 60 seconds or so without a
            // new one. At a count of 0 the time is no longer moved, so the cell can then reach the
            // full duration and be dropped.
            m_lastVisit[at] = now;
            m_visitCounts[at] -= 1;
        }
        ++i;
    }
}

// A cell that is no candidate is ignored, so callers need not check. The offset is computed before
// the first erase, which invalidates the iterator.
void LurkerSpawner::RemoveCandidate(const vec2i& cell)
{
    auto found = std::find(m_candidateCells.begin(), m_candidateCells.end(), cell);
    if (found == m_candidateCells.end())
        return;
    const auto offset = found - m_candidateCells.begin();
    m_candidateCells.erase(found);
    m_candidateTimes.erase(m_candidateTimes.begin() + offset);
}

// Run by the repeating task. Until the interval has passed and a suitable site is found it only
// tidies the candidates, and every early return before the timer is reset means a new attempt at
// the next run.
void LurkerSpawner::TrySpawnColony()
{
    const CharLevels* levels = CharLevels::InstanceIfExists();
    // Below the required level the candidates are not aged out either, because the method ends
    // before the loop.
    if (!levels || levels->GetLevel() < m_minLevel)
        return;
    const float now = WorldClock;
    int32_t best = -1;
    for (size_t i = 0; i < m_candidateCells.size();)
    {
        if (now - m_candidateTimes[i] > m_activeDuration)
        {
            // Both lists get the same swap, so they stay in step. The best index found so far is
            // smaller than i and thus is not moved by it.
            m_candidateCells[i] = m_candidateCells.back();
            m_candidateCells.pop_back();
            m_candidateTimes[i] = m_candidateTimes.back();
            m_candidateTimes.pop_back();
            continue;
        }
        if (best < 0 || m_candidateTimes[i] > m_candidateTimes[static_cast<size_t>(best)])
            best = static_cast<int32_t>(i);
        ++i;
    }
    if (m_spawnTimer < m_spawnInterval || best < 0)
        return;
    const IGameWorld* grid = Grid();
    if (!grid || !GetTransform())
        return;
    // Copied by value, because RemoveCandidate below changes the list it comes from.
    const vec2i site = m_candidateCells[static_cast<size_t>(best)];
    const float size = static_cast<float>(grid->GetCellSize());
    const vec2f centre(static_cast<float>(site.x) * size + size / 2.0f,
                       static_cast<float>(site.y) * size + size / 2.0f);
    // A colony must not appear before the player's eyes, nor, by the next test, among objects of
    // the busy layers. The margin widens the view, and the same value is the radius of the object
    // search.
    if (Frustum::IsPointInViewNow(centre, static_cast<int32_t>(kViewMargin)))
        return;
    if (QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree())
    {
        s_lurkerNearSite.clear();
        tree->QueryRadius(centre, kViewMargin, s_lurkerNearSite, kBusyLayerMask);
        if (!s_lurkerNearSite.empty())
            return;
    }
    // From here the attempt counts as made: the interval starts again even if no cells for lurkers
    // are found.
    m_spawnTimer = 0.0f;

    const std::vector<Transform*>& colonies = GetTransform()->GetChildren();
    // Reaching the cap does not prevent the new colony. Instead one existing colony is given the
    // behaviour that removes it, chosen by its time stamp; colonies without a stamp are passed
    // over.
    if (!colonies.empty() && static_cast<float>(colonies.size()) >= m_maxColonies)
    {
        GameObject* newest = nullptr;
        float newestStamp = 0.0f;
        for (const Transform* colony : colonies)
        {
            GameObject* object = colony->GetOwner();
            const TimeStampBehaviour* stamp = object ? object->GetComponent<TimeStampBehaviour>() : nullptr;
            if (!stamp)
                continue;
            if (!newest || stamp->GetStamp() > newestStamp)
            {
                newest = object;
                newestStamp = stamp->GetStamp();
            }
        }
        // The behaviour is added once at most, since the same colony can be chosen again while it
        // still exists.
        if (newest && !newest->GetComponent<DestroyOutFrustumBehaviour>())
            newest->AddComponent(new DestroyOutFrustumBehaviour());
    }

    const std::vector<vec2i> cells = FindLurkerCells(site, kLurkersPerColony);
    // Without a cell for even one lurker no colony object is made, so no empty child counts
    // towards the cap.
    if (!cells.empty())
    {
        auto* colony = new GameObject(String(kColonyName), true, true);
        // Becoming a child of the spawner is what makes this a colony for the cap and for the
        // distance test in IsCandidateRefused.
        colony->GetTransform()->SetParent(GetTransform());
        colony->GetTransform()->SetPosition(centre);
        colony->AddComponent(new LurkerColonyAwakener(), String(kColonyConfig));
        colony->AddComponent(new TimeStampBehaviour());
        const String mob = GetParam(HashString("mob"));
        MonstersManager* monsters = MonstersManager::InstanceIfExists();
        for (const vec2i& cell : cells)
        {
            // A cell that now houses a lurker is no longer offered as a site of its own.
            RemoveCandidate(cell);
            Creature* lurker = monsters ? monsters->CreateCreature(mob, cell, true, nullptr) : nullptr;
            // The lurker finds its colony through its parent when it is hurt, so without this link
            // it would wake alone.
            if (lurker)
                lurker->GetTransform()->SetParent(colony->GetTransform());
            // The rectangle grows to take in each cell's centre, whether or not a creature could
            // be made there.
            colony->GetSizeRect().Expand(vec2f(static_cast<float>(cell.x) * size + size / 2.0f,
                                               static_cast<float>(cell.y) * size + size / 2.0f));
        }
    }
    // The site goes even when nothing was built, so a barren place is not tried again at every
    // interval. It returns only if a later visit passes the threshold and the tests again.
    RemoveCandidate(site);
}

// Spreads from the site through open cells, drops from each one to the ground below and collects
// the resting places. It returns at most n of them, nearest first, and fewer or none when the
// surroundings offer no more.
std::vector<vec2i> LurkerSpawner::FindLurkerCells(const vec2i& site, int32_t n) const
{
    std::vector<vec2i> result;
    const IGameWorld* grid = Grid();
    if (!grid || !grid->IsInside(site.x, site.y))
        return result;
    World* world = GetOwner() ? GetOwner()->GetWorld() : CurrentWorld;
    std::vector<vec2i> visited{site};
    std::deque<vec2i> queue{site};
    std::vector<vec2i> found;
    while (!queue.empty())
    {
        const vec2i cell = queue.front();
        queue.pop_front();
        for (const vec2i& step : kLurkerNeighbours)
        {
            const vec2i next(cell.x + step.x, cell.y + step.y);
            if (!grid->IsInside(next.x, next.y) || std::find(visited.begin(), visited.end(), next) != visited.end())
                continue;
            // The limit is strict and squared: an offset of (6, 8) gives 100 and is refused, (7,
            // 7) gives 98 and is kept. It holds for the spreading only, so the ground found below
            // a cell may lie farther away.
            if (LurkerCellDistanceSq(next, site) >= 100 ||
                grid->IsCellBlocked(next.x, next.y, false, false, CellPos{cell.x, cell.y}))
                continue;
            visited.push_back(next);
            queue.push_back(next);
        }
        // Walks down the column to the first blocked cell; the lurker's place is the cell just
        // above it. Many open cells of one column end at the same place, hence the test for
        // duplicates below.
        int32_t y = cell.y;
        while (y < grid->GetHeight() - 1 && !grid->IsCellBlockedAt(cell.x, y))
            ++y;
        const vec2i floor(cell.x, y - 1);
        if (!grid->IsInside(floor.x, floor.y))
            continue;
        if (world && IWorldEnvironment::Get().HasWater(*world, CellPos{floor.x, floor.y}, 3))
            continue;
        if (LurkerBlockHasAny(*grid, floor.x, floor.y + 1, {Prop_stone, Prop_stony, Prop_bricken, Prop_no_break}))
            continue;
        if (LurkerBlockHasAny(*grid, floor.x, floor.y, {Prop_collide}))
            continue;
        if (std::find(found.begin(), found.end(), floor) == found.end())
            found.push_back(floor);
    }
    // Each round picks the nearest remaining place and removes it by swapping in the last one, so
    // no place is given twice. A full sort is not needed for a few picks.
    for (int32_t k = 0; k < n && !found.empty(); ++k)
    {
        size_t nearest = 0;
        for (size_t i = 1; i < found.size(); ++i)
            if (LurkerCellDistanceSq(found[i], site) < LurkerCellDistanceSq(found[nearest], site))
                nearest = i;
        result.push_back(found[nearest]);
        found[nearest] = found.back();
        found.pop_back();
    }
    return result;
}

// The order here is the record's format and must match LoadState: timer, visited cells, counts,
// last visits, candidates and their times, each list led by its length. The m_listed flags are not
// written, as they follow from the visited cells.
void LurkerSpawner::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    io.Float(m_spawnTimer);
    auto cells = [&io](std::vector<vec2i>& list) {
        int32_t count = static_cast<int32_t>(list.size());
        io.Int(count);
        for (vec2i& cell : list)
            io.Int(cell.x).Int(cell.y);
    };
    cells(m_visitedCells);
    int32_t count = static_cast<int32_t>(m_visitCounts.size());
    io.Int(count);
    for (int32_t& visits : m_visitCounts)
        io.Int(visits);
    count = static_cast<int32_t>(m_lastVisit.size());
    io.Int(count);
    for (float& time : m_lastVisit)
        io.Float(time);
    cells(m_candidateCells);
    count = static_cast<int32_t>(m_candidateTimes.size());
    io.Int(count);
    for (float& time : m_candidateTimes)
        io.Float(time);
}

// The per-cell lists are filled and not cleared, because their size belongs to the grid and
// LoadState compares a record with it.
void LurkerSpawner::ResetState()
{
    m_spawnTimer = 0.0f;
    m_visitedCells.clear();
    std::fill(m_visitCounts.begin(), m_visitCounts.end(), 0);
    std::fill(m_lastVisit.begin(), m_lastVisit.end(), 0.0f);
    std::fill(m_listed.begin(), m_listed.end(), uint8_t{0});
    m_candidateCells.clear();
    m_candidateTimes.clear();
}

bool LurkerSpawner::LoadState(IByteStream& stream)
{
    // Read into fresh lists, so that a refused record leaves a fresh spawner.
    float timer = 0.0f;
    std::vector<vec2i> visited, candidates;
    std::vector<int32_t> counts;
    std::vector<float> lastVisit, times;
    RecordIo io = RecordIo::Reader(stream);
    // The length is held against the stream before a list is resized, so a damaged length does not
    // cause a huge allocation. The second argument is the size of one entry: 8 bytes for a cell's
    // two integers, 4 for a single number.
    auto readCount = [&io, &stream](int32_t& count, int bytes) {
        if (!io.Int(count).Ok() || !FileUtils::CountFits(stream, count, bytes))
            return false;
        return true;
    };
    auto readCells = [&](std::vector<vec2i>& list) {
        int32_t count = 0;
        if (!readCount(count, 8))
            return false;
        list.resize(static_cast<size_t>(count));
        for (vec2i& cell : list)
            if (!io.Int(cell.x).Int(cell.y).Ok())
                return false;
        return true;
    };
    auto readFloats = [&](std::vector<float>& list) {
        int32_t count = 0;
        if (!readCount(count, 4))
            return false;
        list.resize(static_cast<size_t>(count));
        for (float& value : list)
            if (!io.Float(value).Ok())
                return false;
        return true;
    };
    bool ok = io.Float(timer).Ok() && readCells(visited);
    int32_t countCount = 0;
    ok = ok && readCount(countCount, 4);
    if (ok)
    {
        counts.resize(static_cast<size_t>(countCount));
        for (int32_t& visits : counts)
            if (!io.Int(visits).Ok())
            {
                ok = false;
                break;
            }
    }
    // The chain stops at the first failure, so nothing is read from a stream position that has
    // already gone wrong.
    ok = ok && readFloats(lastVisit) && readCells(candidates) && readFloats(times);
    // The per-cell lists must match this world's grid, and the candidates' two lists each other.
    const bool fits = ok && counts.size() == m_visitCounts.size() && lastVisit.size() == m_lastVisit.size() &&
                      candidates.size() == times.size();
    // Reset comes before the check of the result, so a refused record also clears what the spawner
    // held, and an accepted one is not mixed with old data.
    ResetState();
    if (!fits)
        return false;
    m_spawnTimer = timer;
    m_visitCounts = std::move(counts);
    m_lastVisit = std::move(lastVisit);
    m_candidateCells = std::move(candidates);
    m_candidateTimes = std::move(times);
    // The flags are rebuilt while the cells are added. Cells outside the grid and repeated ones
    // are dropped, which keeps the rule that a cell is listed at most once.
    for (const vec2i& cell : visited)
    {
        const int32_t index = IndexOf(cell);
        if (index < 0 || m_listed[static_cast<size_t>(index)])
            continue;
        m_listed[static_cast<size_t>(index)] = 1;
        m_visitedCells.push_back(cell);
    }
    return true;
}
