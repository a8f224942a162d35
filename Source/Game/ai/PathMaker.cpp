// The grid path search: slices, the open and frozen nodes, the passes, the base cost, estimate and
// goal test, and the path's reconstruction.
#include "Source/Game/ai/PathMaker.h"

#include "Source/Game/ai/PathCellAnswers.h"
#include "Source/Game/ai/PathScratch.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/ItemEntityCellScope.h"
#include "Source/Game/world/World.h"
#include "core/BlockPool.h"
#include "core/CoreServices.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>

namespace
{
// The list reservations that spare a typical search any reallocation.
constexpr size_t kReservedListEntries = 500;
constexpr size_t kReservedNeighbours = 16;
constexpr size_t kReservedGoalNodes = 4;
// The least room a path's point list takes when it grows.
constexpr size_t kMinPathRoom = 64;
// The room of the longer lists kept for long paths and searches, and the share of the searches
// they are kept for (one in this many).
constexpr size_t kLongPathRoom = 512;
constexpr size_t kLongOpenRoom = 2 * kReservedListEntries;
constexpr size_t kLongShare = 5;
// A node store key width used when the mover lives on no grid.
constexpr int32_t kKeyWidthWithoutWorld = 1 << 16;
// The smallest slice: budgets shrink toward it as more searches run in a frame.
constexpr int32_t kMinSlice = 30;
// The longest frame a time limit counts down by.
constexpr float kMaxLimitStep = 0.2f;
// How far below a node the air cost looks for something that holds the mover.
constexpr int32_t kAirCostDepth = 7;

const vec2i kZeroCell(0, 0);

bool NonZeroH(const PathPoint* node) { return node->h != 0; }
bool NonZeroF(const PathPoint* node) { return node->f != 0; }

// The makers' storage: the plain maker's size and a step for each larger class.
constexpr size_t kBaseBlockBytes = (sizeof(PathMaker) + 15) / 16 * 16;
using MakerBlocks =
    SizeClassPool<PathMaker, kBaseBlockBytes, PathMaker::kBlockStep, PathMaker::kBlockClasses, PathScratch::kKeptLists>;
} // namespace

void* PathMaker::TakeBlock(size_t size) { return MakerBlocks::Take(size); }

void PathMaker::GiveBlock(void* block, size_t size) { MakerBlocks::Give(block, size); }

size_t PathMaker::KeptBlockCount(size_t size) { return MakerBlocks::KeptCount(size); }

void PathMaker::KeepBlocks(size_t size, size_t count)
{
    std::vector<void*> blocks;
    blocks.reserve(count);
    while (blocks.size() < count)
        blocks.push_back(MakerBlocks::Take(size));
    for (void* block : blocks)
        MakerBlocks::Give(block, size);
}

void PathMaker::KeepStorageFor(size_t searches, size_t nodes)
{
    PathScratch::KeepNodeBlocks(nodes);
    // The plain maker's storage (most strategies add no field of their own): the kept blocks and
    // new ones up to the count, all kept again.
    std::vector<void*> blocks;
    blocks.reserve(searches);
    while (blocks.size() < searches)
        blocks.push_back(MakerBlocks::Take(sizeof(PathMaker)));
    for (void* block : blocks)
        MakerBlocks::Give(block, sizeof(PathMaker));
    // The shelves of the strategies' larger sizes are set up now, which reserves their room, and
    // the containers' storage is kept as the makers' is.
    for (size_t i = 1; i < kBlockClasses; ++i)
        MakerBlocks::KeptCount(kBaseBlockBytes + i * kBlockStep);
    blocks.clear();
    while (blocks.size() < searches)
        blocks.push_back(PathContainer::operator new(sizeof(PathContainer)));
    for (void* block : blocks)
        PathContainer::operator delete(block, sizeof(PathContainer));
    PathScratch::KeepLists<Ref<PathPoint>, PathScratch::ListUse::kGoalNodes>(searches, kReservedGoalNodes);
    PathScratch::KeepLists<PathPoint*, PathScratch::ListUse::kFrozen>(searches, kReservedListEntries);
    PathScratch::KeepLists<PathPoint*, PathScratch::ListUse::kNeighbours>(searches, kReservedNeighbours);
    PathScratch::KeepLists<Ref<PathPoint>, PathScratch::ListUse::kPathPoints>(searches, kMinPathRoom);
    PathNodeStore::KeepStorageFor(searches);
    PathOpenList::KeepStorageFor(searches, kReservedListEntries);
    // And longer lists beside them for the long searches and paths, a share of the others running
    // or held at once; the short ones take the short lists first (TakeListWithRoom).
    const size_t longOnes = searches / kLongShare;
    PathScratch::KeepLists<Ref<PathPoint>, PathScratch::ListUse::kPathPoints>(searches + longOnes, kLongPathRoom);
    PathOpenList::KeepStorageFor(searches + longOnes, kLongOpenRoom);
}

PathMaker::PathMaker(IPathMover* owner, PathContainer* container)
    : m_owner(owner),
      m_world(owner ? owner->GetPathWorld() : nullptr),
      m_container(container),
      m_goalNodes(PathScratch::TakeListWithRoom<Ref<PathPoint>, PathScratch::ListUse::kGoalNodes>(kReservedGoalNodes)),
      m_frozen(PathScratch::TakeListWithRoom<PathPoint*, PathScratch::ListUse::kFrozen>(kReservedListEntries)),
      m_neighbours(PathScratch::TakeListWithRoom<PathPoint*, PathScratch::ListUse::kNeighbours>(kReservedNeighbours))
{
    m_keyWidth = m_world && m_world->GetWidth() > 0 ? m_world->GetWidth() : kKeyWidthWithoutWorld;
    m_neighbours.reserve(kReservedNeighbours);
    m_goalNodes.reserve(kReservedGoalNodes);
}

PathMaker::~PathMaker()
{
    // The store's pool releases its nodes; the open list and frozen list hold none. The lists'
    // storage is kept for the next searches.
    m_open.Clear();
    PathScratch::GiveList<PathScratch::ListUse::kNeighbours>(m_neighbours);
    PathScratch::GiveList<PathScratch::ListUse::kFrozen>(m_frozen);
    PathScratch::GiveList<PathScratch::ListUse::kGoalNodes>(m_goalNodes);
}

int32_t PathMaker::IntSqrt(int32_t a)
{
    // The answer of Newton's integer steps from 1 (x' = (x + a / x) / 2 until x' repeats the value
    // before the last one): the floor of the square root, except n for a = n * n - 1 with n >= 3,
    // where the steps settle one above. Computed directly, since every estimate of the search
    // takes one.
    if (a <= 0)
        return 0;
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(a)));
    while (r * r > a)
        --r;
    while ((r + 1) * (r + 1) <= a)
        ++r;
    if (r + 1 >= 3 && (r + 1) * (r + 1) == static_cast<int64_t>(a) + 1)
        ++r;
    return static_cast<int32_t>(r);
}

int32_t PathMaker::CanPassCell(PathPoint* cur, PathPoint* n)
{
    if (!n)
        return 0;
    const bool waterImmune = m_owner && m_owner->IsWaterImmune();
    const bool canSwim = m_owner && m_owner->CanSwim();
    const bool usesAirCost = m_owner && m_owner->UsesAirCost();
    // Air and water below the cell: each cell down to something that holds the mover costs.
    int32_t air = 0;
    for (int32_t k = 0; k < kAirCostDepth; ++k)
    {
        const int32_t cx = n->x;
        const int32_t cy = n->y + k;
        if (m_owner && m_owner->CanEnterCell(cx, cy, true, true))
            break;
        if (m_world && m_world->IsCellBlocked(cx, cy, false, false, InvalidCellPosition))
            break;
        const int32_t w = m_world ? Water::GetWaterLevel(*m_world, CellPos{cx, cy + 1}) : 0;
        if (waterImmune && !canSwim && w > 2 && (cur->x != n->x || cur->y > n->y))
            air += 3;
        if (w < 3 && usesAirCost)
            air += 1;
    }
    int32_t water = 0;
    const CellPos cell{n->x, n->y};
    if (m_world && Water::GetWaterDepthAt(*m_world, cell, 3) >= 3 && !(waterImmune && !canSwim))
    {
        const bool standsAbove =
            m_owner && m_owner->CanEnterCell(n->x, n->y, true, true) && Water::GetWaterLevel(*m_world, cell) <= 2;
        if (!standsAbove)
            water = (cur->x == n->x || Water::CanFallFrom(*m_world, cell)) ? 15 : 25;
    }
    if (m_world)
    {
        if (const BlockType* front = m_world->GetFrontBlock(n->x, n->y))
        {
            if (front->HasProperty(Prop_ladder))
                water -= 5;
            const BlockType* base = front->GetBase();
            if (front->shapeKind == BlockType::kShapeColumn || (base && base->shapeKind == BlockType::kShapeColumn))
                water += 5;
        }
    }
    if (n->x == cur->x)
        water += 2;
    return cur->g + 10 * air + water + 1;
}

int32_t PathMaker::Heuristic(PathPoint* node, PathPoint* goal)
{
    if (!node || !goal)
        return 0;
    if (goal->IsAt(0, 0))
    {
        int32_t best = -1;
        for (const Ref<PathPoint>& g : m_goalNodes)
        {
            const int32_t h = 4 * IntSqrt(CellDistanceSq(node->Cell(), g->Cell()));
            if (best < 0 || h < best)
                best = h;
        }
        return best;
    }
    return 4 * IntSqrt(CellDistanceSq(node->Cell(), goal->Cell()));
}

void PathMaker::GetNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal)
{
    if (m_owner)
        m_owner->CollectPathNeighbours(out, cur, goal, *this);
}

PathPoint* PathMaker::IsGoal(PathPoint* cur, PathPoint* goal)
{
    if (!cur || !goal || !m_container)
        return nullptr;
    if (goal->IsAt(0, 0))
    {
        for (const Ref<PathPoint>& g : m_goalNodes)
            if (g->IsAt(cur->x, cur->y))
            {
                goal = g.Get();
                m_container->goal = goal->Cell();
                break;
            }
    }
    if (!cur->IsAt(goal->x, goal->y))
        return nullptr;
    if ((m_container->arrival & PathContainer::kOnGoal) && IsPassable(cur, true, true))
        return goal;
    if ((m_container->arrival & PathContainer::kBesideGoal) && cur->parent && IsPassable(cur->parent, true, true))
        return goal;
    Freeze(cur);
    if (cur->parent && m_owner && m_owner->IsCellBlocked(cur->x, cur->y, true, cur->parent->Cell()))
        cur->noExpand = 1;
    return nullptr;
}

bool PathMaker::AcceptCell(const vec2i& cell, const vec2i& from)
{
    (void)from;
    if (!m_owner || !m_owner->KeepsToFence())
        return true;
    const BlockType* front = m_world ? m_world->GetFrontBlock(cell.x, cell.y) : nullptr;
    return front && front->HasProperty(Prop_farm_fence);
}

template <class Better>
PathPoint* PathMaker::SelectStored(bool (*value)(const PathPoint*), bool firstNeedsPassable, Better better)
{
    PathPoint* choice = nullptr;
    for (const PathNodeStore::Bucket& bucket : m_store.Buckets())
        for (PathPoint* node = bucket.first; node; node = node->m_nextInCell)
        {
            if (!value(node))
                continue;
            if (!choice)
            {
                if (!firstNeedsPassable || IsPassable(node, true, true))
                    choice = node;
                continue;
            }
            if (better(node, choice))
                choice = node;
        }
    return choice;
}

PathPoint* PathMaker::FindLowestH()
{
    return SelectStored(&NonZeroH, false, [](PathPoint* n, PathPoint* c) { return n->h < c->h; });
}

PathPoint* PathMaker::FindLowestPassableH()
{
    return SelectStored(&NonZeroH, false,
                        [this](PathPoint* n, PathPoint* c) { return n->h < c->h && IsPassable(n, true, true); });
}

PathPoint* PathMaker::PickOpen() { return m_open.Lowest(); }

PathPoint* PathMaker::FindLowestF()
{
    return SelectStored(&NonZeroF, false, [](PathPoint* n, PathPoint* c) { return n->f < c->f; });
}

PathPoint* PathMaker::FindLowestPassableF()
{
    return SelectStored(&NonZeroF, true, [this](PathPoint* n, PathPoint* c) {
        return (n->f < c->f || (n->f == c->f && n->y < c->y)) && IsPassable(n, true, true);
    });
}

PathPoint* PathMaker::FindLowestPassableHByRow()
{
    return SelectStored(&NonZeroH, false, [this](PathPoint* n, PathPoint* c) {
        return (n->h < c->h || (n->h == c->h && n->y < c->y)) && IsPassable(n, true, true);
    });
}

PathPoint* PathMaker::FindLowestStoredF()
{
    return SelectStored([](const PathPoint*) { return true; }, false,
                        [](PathPoint* n, PathPoint* c) { return n->f < c->f; });
}

PathPoint* PathMaker::GetPartialTarget() { return FindLowestPassableH(); }

bool PathMaker::Process(bool& done, int32_t budget, const vec2i& start) { return SearchStep(done, budget, start); }

bool PathMaker::IsPassable(PathPoint* node, bool throughDoors, bool flag)
{
    if (!node)
        return false;
    if (node->hold)
        return true;
    const PathPoint* parent = node->parent;
    if (parent && parent->hold && parent->x == node->x && parent->y == node->y + 1)
        return true;
    return m_owner && m_owner->CanEnterCell(node->x, node->y, throughDoors, flag);
}

bool PathMaker::SearchStep(bool& done, int32_t budget, const vec2i& start)
{
    // The frame's share: later searches of a frame get less, and past the cap none at all; the
    // searches refused take their steps in turn.
    const int32_t cap = PathSearchBudget::GetSearchCap();
    if (!PathSearchBudget::TakeStep(m_turn))
    {
        done = false;
        return false;
    }
    // A slice moves nothing in the world: the move tests' entity questions read the entities'
    // cells gathered once for the slice instead of walking the list each time.
    ++PathSearchBudget::Counts().steps;
    const ItemEntityCellScope entityCells(m_world);
    // Nor does it change the creature: the answers of its cell tests are kept for the slice.
    const PathCellAnswers::Scope cellAnswers(m_owner, m_world);
    const int64_t room = static_cast<int64_t>(budget) - kMinSlice;
    // A last frame that used the step past the cap counts as one at the cap: else every step of
    // this frame would get the single node of the step past the cap, the searches would hardly
    // advance and keep every later frame at its cap as well.
    const int32_t running =
        std::max(std::min(PathSearchBudget::GetSearchesLastFrame(), cap), PathSearchBudget::GetSearchesThisFrame());
    const float share = static_cast<float>(room) * (1.0f - static_cast<float>(running) / static_cast<float>(cap));
    const int32_t slice = static_cast<int32_t>(std::clamp(share, -2.0e9f, 2.0e9f)) + kMinSlice;

    done = true;
    // A maker without a container has nowhere to put a path: nothing to search.
    if (!m_container)
        return false;
    PathContainer& path = *m_container;
    const vec2i startCell = start == kZeroCell && m_owner ? m_owner->GetPathCell() : start;
    if (m_open.Empty())
    {
        ++PathSearchBudget::Counts().begun;
        Reset();
        path.Clear();
        path.found = 0;
        path.gaveUp = 0;
        if (path.start == kZeroCell)
            path.start = startCell;
        if (startCell == path.goal)
        {
            path.found = 1;
            return true;
        }
        const bool noGoal = path.goal == kZeroCell;
        PathPoint* goal = m_store.Make(path.goal.x, path.goal.y, nullptr);
        goal->g = noGoal ? kNoGoalCost : 1;
        goal->h = noGoal ? kNoGoalCost : 0;
        goal->f = noGoal ? kNoGoalCost : 0;
        m_goalNode = goal;
        m_goalNodes.clear();
        for (const vec2i& cell : path.goalCells)
        {
            PathPoint* extra = m_store.Make(cell.x, cell.y, nullptr);
            extra->g = 1;
            PathScratch::GrowList<PathScratch::ListUse::kGoalNodes>(m_goalNodes, m_goalNodes.size() + 1,
                                                                    PathScratch::DoubledRoom(m_goalNodes));
            m_goalNodes.emplace_back(extra);
            RegisterNode(CellKey(cell), extra);
        }
        PathPoint* first = m_store.Make(startCell.x, startCell.y, nullptr);
        first->parent = first;
        first->h = Heuristic(first, goal);
        first->f = first->h;
        m_startNode = first;
        RegisterNode(CellKey(startCell), first);
        if (!noGoal)
            RegisterNode(CellKey(path.goal), goal);
        m_open.Reserve(kReservedListEntries);
        PathScratch::GrowList<PathScratch::ListUse::kFrozen>(m_frozen, kReservedListEntries, kReservedListEntries);
        m_open.Push(first);
    }
    else
    {
        m_startNode = m_store.FirstAt(CellKey(startCell));
        PathPoint* goal = m_store.FirstAt(CellKey(path.goal));
        const bool noGoal = path.goal == kZeroCell;
        if (!m_startNode || (!goal && !noGoal))
        {
            // The mover left every cell of the search, or the goal changed: start afresh.
            ++PathSearchBudget::Counts().restarted;
            Reset();
            return SearchStep(done, slice, start);
        }
        if (!goal)
        {
            // An unstored goal node of no cell; the previous one serves while nothing changed it.
            if (!m_goalNode || !m_goalNode->IsAt(0, 0))
                m_goalNode = m_store.Make(0, 0, nullptr);
            m_goalNode->parent = nullptr;
            m_goalNode->g = m_goalNode->h = m_goalNode->f = kNoGoalCost;
        }
        else
            m_goalNode = goal;
    }
    PathPoint* goal = m_goalNode.Get();
    PathPoint* first = m_startNode.Get();

    if (m_timeLimit != -1.0f)
    {
        m_timeLimit -= std::min(PathSearchBudget::GetFrameTime(), kMaxLimitStep);
        if (m_timeLimit <= 0.0f)
        {
            ReconstructPath(first, GetPartialTarget());
            m_open.Clear();
            return false;
        }
    }

    int32_t sliceCount = 0;
    while (!m_open.Empty())
    {
        PathPoint* cur = PickOpen();
        if (!cur)
            break;
        cur->expanded = 1;
        if (PathPoint* reached = IsGoal(cur, goal))
        {
            const bool found = ReconstructPath(first, reached);
            path.found = found ? 1 : 0;
            if (path.points.size() > 1)
                path.index = 1;
            m_open.Clear();
            ++PathSearchBudget::Counts().found;
            return found;
        }
        m_open.Remove(cur);
        if (cur->noExpand)
            continue;
        m_neighbours.clear();
        GetNeighbours(m_neighbours, cur, goal);
        for (PathPoint* n : m_neighbours)
        {
            if (!n || n->m_frozen)
                continue;
            const int32_t cost = CanPassCell(cur, n);
            const bool inOpen = PathOpenList::Contains(n);
            if (inOpen && !(cost < n->g))
                continue;
            n->g = cost;
            n->h = Heuristic(n, goal);
            n->f = n->g + n->h;
            n->parent = cur;
            if (inOpen)
                m_open.Update(n);
            else
                m_open.Push(n);
            // An expanded node reached again keeps this route and is never updated again.
            if (n->expanded && n != goal && (path.goal != kZeroCell || !IsGoalNodeListed(n)))
            {
                Freeze(n);
                m_open.Remove(n);
            }
        }
        ++m_iterations;
        ++PathSearchBudget::Counts().expansions;
        ++sliceCount;
        if (sliceCount > slice && !m_open.Empty())
        {
            done = false;
            return false;
        }
    }

    if (m_pass < m_maxPass)
    {
        // Another pass: each cell may hold one more node, reached from another parent cell.
        for (const PathNodeStore::Bucket& bucket : m_store.Buckets())
            for (PathPoint* node = bucket.first; node; node = node->m_nextInCell)
                if (node != goal && !IsGoalNodeListed(node))
                    m_open.Push(node);
        ++m_pass;
        done = false;
        return false;
    }
    ReconstructPath(first, GetPartialTarget());
    MarkGoalIfNeverGoal();
    m_open.Clear();
    ++PathSearchBudget::Counts().exhausted;
    return false;
}

void PathMaker::Reset()
{
    m_open.Clear();
    for (PathPoint* node : m_frozen)
        node->m_frozen = 0;
    m_frozen.clear();
    m_store.Clear();
    m_iterations = 0;
}

void PathMaker::Renew(PathContainer* container)
{
    Reset();
    m_world = m_owner ? m_owner->GetPathWorld() : nullptr;
    m_keyWidth = m_world && m_world->GetWidth() > 0 ? m_world->GetWidth() : kKeyWidthWithoutWorld;
    m_container = container;
    m_goalNodes.clear();
    m_neighbours.clear();
    m_timeLimit = -1.0f;
    m_pass = 1;
    m_maxPass = kDefaultMaxPasses;
    m_goalNode = nullptr;
    m_startNode = nullptr;
    m_turn = PathSearchBudget::Turn();
}

void PathMaker::FinishWithPartialPath()
{
    ReconstructPath(m_startNode.Get(), GetPartialTarget());
    MarkGoalIfNeverGoal();
    m_open.Clear();
}

void PathMaker::MarkGoalIfNeverGoal()
{
    if (!m_goalNode || !m_container)
        return;
    const int32_t bucket = m_store.Find(CellKey(m_goalNode->x, m_goalNode->y));
    if (bucket < 0)
        return;
    for (PathPoint* node = m_store.At(bucket).first; node; node = node->m_nextInCell)
        if (node->moveFlags & PathPoint::kNeverGoal)
        {
            m_container->goalMarked = 1;
            return;
        }
}

PathPoint* PathMaker::ExpandNode(const vec2i& cell, int32_t key, PathPoint* parent)
{
    if (cell == kZeroCell || !AcceptCell(cell, parent ? parent->Cell() : kZeroCell))
        return nullptr;
    int32_t bucket = m_store.Find(key);
    if (bucket >= 0)
    {
        PathNodeStore::Bucket& b = m_store.At(bucket);
        if (b.count >= m_pass && !IsGoalKey(key))
            return nullptr;
        if (b.first && b.preplaced)
        {
            b.preplaced = 0;
            return b.first;
        }
        if (parent)
            for (PathPoint* node = b.first; node; node = node->m_nextInCell)
                if (node->parent && node->parent->x == parent->x && node->parent->y == parent->y)
                    return nullptr;
    }
    PathPoint* node = m_store.Make(cell.x, cell.y, parent);
    if (bucket < 0)
        bucket = m_store.Add(key, false);
    m_store.Append(bucket, node, false);
    return node;
}

void PathMaker::RegisterNode(int32_t key, PathPoint* node)
{
    if (!node)
        return;
    int32_t bucket = m_store.Find(key);
    if (bucket < 0)
        bucket = m_store.Add(key, true);
    m_store.Append(bucket, node, true);
}

bool PathMaker::ReconstructPath(PathPoint* start, PathPoint* end)
{
    if (!start || !end || !m_container)
        return false;
    PathContainer& path = *m_container;
    PathPoint* chosen = nullptr;
    const int32_t bucket = m_store.Find(CellKey(end->x, end->y));
    if (bucket >= 0)
        for (PathPoint* node = m_store.At(bucket).first; node; node = node->m_nextInCell)
        {
            if (!node->parent)
                continue;
            const bool acceptable =
                ((path.arrival & PathContainer::kOnGoal) && IsPassable(node, true, true)) ||
                ((path.arrival & PathContainer::kBesideGoal) && IsPassable(node->parent, true, true));
            if (acceptable && (!chosen || node->g < chosen->g))
                chosen = node;
        }
    path.pointCount = 0;
    path.length = 0;
    path.index = 0;
    if (!chosen)
        return false;
    // The chain's length first, so that the points take their storage at once rather than
    // growing through it (a new container's list starts empty).
    size_t chain = 0;
    for (const PathPoint* s = chosen; s && chain <= kMaxPathPoints + 1; s = s->parent)
    {
        ++chain;
        if (s->IsAt(start->x, start->y))
            break;
    }
    // An empty list too short for the chain takes the storage a deleted path left, one long
    // enough where one is kept, and leaves its own for shorter paths.
    if (path.points.empty() && path.points.capacity() < chain)
    {
        std::vector<Ref<PathPoint>> room =
            PathScratch::TakeListWithRoom<Ref<PathPoint>, PathScratch::ListUse::kPathPoints>(chain);
        if (room.capacity() > path.points.capacity())
            std::swap(room, path.points);
        PathScratch::GiveList<PathScratch::ListUse::kPathPoints>(room);
    }
    // Grown storage is rounded up, so that the list a path leaves serves the longer paths of later
    // searches rather than growing again by a few points each time.
    PathScratch::GrowList<PathScratch::ListUse::kPathPoints>(
        path.points, path.points.size() + chain, std::bit_ceil(std::max(path.points.size() + chain, kMinPathRoom)));
    for (PathPoint* s = chosen;;)
    {
        ++path.pointCount;
        path.points.emplace_back(s);
        if (s->IsAt(start->x, start->y))
        {
            std::reverse(path.points.begin(), path.points.end());
            if (m_owner)
                m_owner->OnPathBuilt(path.points);
            return !TrimTail();
        }
        PathPoint* p = s->parent;
        if (!p)
            return false;
        path.length += std::abs(s->x - p->x) + std::abs(s->y - p->y);
        if (path.points.size() > kMaxPathPoints)
        {
            CoreServices::Log(CoreServices::kError, "Error path reconstruct(too many points).");
            path.points.clear();
            return false;
        }
        s = p;
    }
}

bool PathMaker::TrimTail()
{
    if (!m_container)
        return false;
    PathContainer& path = *m_container;
    size_t keep = path.points.size();
    while (keep > 0)
    {
        const PathPoint& p = *path.points[keep - 1];
        if (p.Cell() == path.goal || p.hold || (m_owner && !m_owner->IsUnfitPathEnd(p.Cell())))
            break;
        --keep;
    }
    const bool removed = keep < path.points.size();
    path.points.resize(keep);
    if (path.goal == kZeroCell && !path.points.empty())
        path.goal = path.points.back()->Cell();
    return removed;
}

std::vector<PathPoint*> PathMaker::NodesAt(const vec2i& cell) const
{
    std::vector<PathPoint*> nodes;
    const int32_t bucket = m_store.Find(CellKey(cell));
    if (bucket >= 0)
        for (PathPoint* node = m_store.Buckets()[static_cast<size_t>(bucket)].first; node; node = node->m_nextInCell)
            nodes.push_back(node);
    return nodes;
}

void PathMaker::Freeze(PathPoint* node)
{
    if (!node->m_frozen)
    {
        node->m_frozen = 1;
        PathScratch::GrowList<PathScratch::ListUse::kFrozen>(m_frozen, m_frozen.size() + 1,
                                                             PathScratch::DoubledRoom(m_frozen));
        m_frozen.push_back(node);
    }
}

bool PathMaker::IsGoalNodeListed(const PathPoint* node) const
{
    for (const Ref<PathPoint>& g : m_goalNodes)
        if (g.Get() == node)
            return true;
    return false;
}

bool PathMaker::IsGoalKey(int32_t key) const
{
    if (m_container && m_container->goal != kZeroCell)
        return key == CellKey(m_container->goal);
    for (const Ref<PathPoint>& g : m_goalNodes)
        if (CellKey(g->x, g->y) == key)
            return true;
    return false;
}
