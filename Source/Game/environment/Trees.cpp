// The world's registry of trees.
#include "Source/Game/environment/Trees.h"

#include "Source/Game/environment/EnvironmentRecordVersions.h"
#include "Source/Game/environment/ITreeMagnet.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/VegetationTemplate.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace
{
// The interval between saplings with no trees or without the level's setting.
constexpr float kTreeDefaultNewInterval = 30.0f;
// The interval's factor while a client of the multiplayer layer exists.
constexpr float kTreeClientIntervalFactor = 0.6f;
// The shortest growth timer a new sapling leaves.
constexpr float kTreeShortestGrowTimer = 2.0f;
// A tree block type's rows above the horizon when it names none.
constexpr float kTreeDefaultMaxHeight = 8.0f;
// Trees keep this many columns away from the coast of their row.
constexpr int32_t kTreeCoastColumns = 5;
// The job type mask of the dwarves' jobs that keep a tree off a cell.
constexpr uint16_t kTreePendingJobFlag = 0x4;
// Water above this many fifths keeps a tree off a cell.
constexpr int32_t kTreeMostWaterFifths = 1;
// The Halloween kinds of saplings, their chance and their height range.
constexpr std::array<const char*, 3> kHalloweenTrees = {"halloween_tree_01", "halloween_tree_02", "halloween_tree_03"};
constexpr float kHalloweenChance = 0.3f;
constexpr int32_t kHalloweenMaxHeight = 3;
// Fireflies: a stretch of at least this many columns gets one; their effect, layer and fade.
constexpr int32_t kFireflyWidth = 5;
constexpr const char* kFireflyEffect = "firefly_green";
constexpr int32_t kFireflyLayer = 97;
constexpr int32_t kFireflyFadeCount = 50;
constexpr int32_t kFireflyFadeSeconds = 3;

const IGameWorld* TreesWorld(const World* world) { return IGameWorld::Of(world); }

// The tuning values the trees read; zeros while no tuning is loaded.
struct TreeTuning
{
    // The zero defaults matter: with maxCountPercent at 0 the limit in SpreadStep is 0 trees, so
    // no sapling sprouts by itself until a tuning is loaded.
    float growthTime = 0.0f;
    int32_t maxCountPercent = 0;
    int32_t radiusNearTree = 0;
    int32_t groveMaxNumber = 0;
    int32_t groveBetweenDistance = 0;
    float felledTime = 0.0f;
};

// The values are read afresh at each call and nothing is kept between calls, so a timer or limit
// worked out later follows the config as it is then.
TreeTuning TreesTuning()
{
    TreeTuning t;
    if (const Config* config = Config::InstanceIfExists())
    {
        t.growthTime = config->treesgrowthtime;
        t.maxCountPercent = config->maxtreecountprocent;
        t.radiusNearTree = config->radiusneartree;
        t.groveMaxNumber = config->grovemaxnumber;
        t.groveBetweenDistance = config->grovebetweendistance;
        t.felledTime = config->treefelledtime;
    }
    return t;
}

bool TreesHasAnyBlock(const IGameWorld& world, int32_t x, int32_t y)
{
    const WorldCell* cell = world.GetCell(x, y);
    // Index 0 is a real block, so only negative indices mean empty, and both layers have to be
    // empty. A null cell counts as holding no block, which also means it cannot serve as ground
    // for a sapling.
    return cell && (cell->front >= 0 || cell->back >= 0);
}

// Whether the ground block (or its base) has one of the properties the tree type lists.
bool TreeGroundSuits(const BlockType* ground, const BlockType& tree)
{
    if (!ground)
        return false;
    // One match is enough, on the ground type itself or on its base. A tree type that lists no
    // properties suits no ground and is never planted on any.
    for (PropertyEnum soil : tree.properties.FindValue(Prop_props).props)
        if (ground->HasPropertyOrBase(soil))
            return true;
    return false;
}

float TreeMaxHeightRows(const BlockType& type, int32_t horizon)
{
    return type.properties.GetFloat(Prop_max_height, static_cast<float>(horizon), kTreeDefaultMaxHeight);
}

float TreeMaxDeepRows(const BlockType& type, const IGameWorld& world)
{
    // The default of 0 gives a type without the property a bottom bound equal to the horizon row.
    // As CollectCandidates treats that bound as exclusive, such a type sprouts only in rows above
    // the horizon.
    return type.properties.GetFloat(Prop_max_deep, static_cast<float>(world.GetHeight() - world.GetHorizonRow()), 0.0f);
}

int64_t TreesDistanceSq(int32_t ax, int32_t ay, int32_t bx, int32_t by)
{
    // The differences are widened before they are squared: 50000 columns apart already gives
    // 2500000000, more than an int32_t holds, and callers add up several of these.
    const int64_t dx = static_cast<int64_t>(ax) - bx;
    const int64_t dy = static_cast<int64_t>(ay) - by;
    return dx * dx + dy * dy;
}

// The cells of the tree magnets now in the world.
void CollectTreeMagnets(std::vector<vec2i>& out)
{
    out.clear();
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    if (!objects)
        return;
    // The manager hands out GameBehaviour pointers although the search is by interface type, so a
    // dynamic_cast is needed to get across to ITreeMagnet. A behaviour that does not implement it
    // is passed over.
    for (GameBehaviour* behaviour : objects->FindObjectsOfType(typeid(ITreeMagnet)))
        if (const auto* magnet = dynamic_cast<const ITreeMagnet*>(behaviour))
            out.push_back(magnet->GetCell());
}
} // namespace

TreesFirefly::~TreesFirefly()
{
    // The fade is for a firefly that still owns a running effect, as when Clear drops the list.
    // RebuildFireflies stops the effect itself and sets the handle to -1 first, so the two ways of
    // ending it do not meet.
    if (Effecter* effects = Effecter::InstanceIfExists(); effects && effect >= 0)
        effects->StopWithFade(effect, kFireflyFadeCount, kFireflyFadeSeconds);
}

Trees::Trees(World* world) : m_world(world) { m_felledTimes.reserve(10); }

Trees::~Trees() = default;

bool Trees::RegisterTree(const TreeRec& record)
{
    // The foot cell is a record's identity, here and in RemoveTree: two records may share a column
    // but not a foot. A second record for the same foot is refused and the first one keeps its
    // heights and type.
    const bool taken = std::any_of(m_trees.begin(), m_trees.end(),
                                   [&](const TreeRec& r) { return r.x == record.x && r.y == record.y; });
    if (!taken)
        m_trees.push_back(record);
    return !taken;
}

void Trees::RemoveTree(const TreeRec& record)
{
    const auto it = std::find_if(m_trees.begin(), m_trees.end(),
                                 [&](const TreeRec& r) { return r.x == record.x && r.y == record.y; });
    if (it == m_trees.end())
        return;
    // The foot cell gets the current world time, which CanPlantAt reads to keep saplings away for
    // a while. A cell felled before has its time overwritten in place, so a cell owns at most one
    // slot in m_felledTimes.
    const IGameWorld* world = TreesWorld(m_world);
    const int32_t index = world ? world->CellToIndex(record.x, record.y) : record.x;
    if (const auto felled = m_felledCells.find(index); felled != m_felledCells.end())
        m_felledTimes[static_cast<size_t>(felled->second)] = WorldClock;
    else
    {
        // The map holds a slot number, not a time, so the size is taken before the push: with 3
        // times stored the new cell gets slot 3, where the next line puts its time.
        m_felledCells[index] = static_cast<int32_t>(m_felledTimes.size());
        m_felledTimes.push_back(WorldClock);
    }
    *it = m_trees.back();
    // The last record fills the gap, which changes the order of the list. Indices and pointers
    // into m_trees do not survive this call; GrowStep tests m_growIndex against the size before
    // using it.
    m_trees.pop_back();
}

void Trees::RemoveFelledSlot(std::map<int32_t, int32_t>::iterator it)
{
    // Erasing from the vector moves all later times down by one, so the map's slot numbers have to
    // follow. With cells on slots 0, 1 and 2, removing slot 1 turns 2 into 1 and leaves 0 alone.
    // The slot is copied out first because erasing the map entry invalidates the iterator.
    const int32_t slot = it->second;
    m_felledCells.erase(it);
    m_felledTimes.erase(m_felledTimes.begin() + slot);
    for (auto& entry : m_felledCells)
        if (entry.second > slot)
            --entry.second;
}

const TreeRec* Trees::FindTreeAt(const CellPos& cell) const
{
    for (const TreeRec& tree : m_trees)
        if (cell.x == tree.x && tree.y - tree.height <= cell.y && cell.y <= tree.y)
            return &tree;
    return nullptr;
}

void Trees::Clear()
{
    // The kinds go as well, so nothing can be planted until LoadKinds has run again. The timers
    // and m_growIndex are left as they are; LoadState reads new values for them right after.
    m_trees.clear();
    m_felledCells.clear();
    m_felledTimes.clear();
    m_fireflies.clear();
    m_kinds.clear();
}

float Trees::NewTreeInterval() const
{
    const IVegetationHost* host = IVegetationHost::Get();
    // The wait grows with the square root of the tree count: with a host parameter of 3, 25 trees
    // give 15 seconds and 100 trees give 30. No trees, no host or a parameter of 0 all give 0,
    // which would plant on every frame, so the default takes over.
    float interval = std::sqrt(static_cast<float>(m_trees.size())) * (host ? host->GetNewTreeParam() : 0.0f);
    if (interval == 0.0f)
        interval = kTreeDefaultNewInterval;
    if (NetworkHelper::IsHLKClient())
        interval *= kTreeClientIntervalFactor;
    return interval;
}

void Trees::Update(float dt)
{
    // The first call sets both timers, except after a successful LoadState, which sets m_started
    // so that the loaded timers are kept. The fireflies are built here, so a pending refresh is
    // dropped rather than done twice.
    if (!m_started)
    {
        m_newTreeTimer = NewTreeInterval();
        m_growTimer = TreesTuning().growthTime;
        m_started = 1;
        m_fireflyRefresh = 0;
        RebuildFireflies();
    }
    else if (m_fireflyRefresh)
    {
        // Planting and loading only raise the flag; the rebuild waits for the next update, so
        // several changes in between cost one rebuild.
        m_fireflyRefresh = 0;
        RebuildFireflies();
    }
    // A remote client still keeps its fireflies but neither grows nor plants trees. GrowStep and
    // PlantCandidate dereference the host and m_world without testing them and rely on this check.
    if (NetworkHelper::IsRemoteClient() || !m_world || !IVegetationHost::Get())
        return;
    GrowStep(dt);
    SpreadStep(dt);
}

void Trees::ChooseMagnetTarget()
{
    // The list is static to keep its storage between calls; CollectTreeMagnets empties it first,
    // so no cells carry over from an earlier step.
    static std::vector<vec2i> s_magnets;
    CollectTreeMagnets(s_magnets);
    if (s_magnets.empty())
        return;
    // The growing tree with the smallest sum of squared distances to all magnets wins, and the
    // earlier one on a tie. With magnets at columns 0 and 10 of one row, a tree at column 5 scores
    // 25 + 25 = 50 and one at column 0 scores 100, so the middle one grows.
    int64_t best = 0;
    int32_t bestIndex = -1;
    for (size_t i = 0; i < m_trees.size(); ++i)
    {
        const TreeRec& tree = m_trees[i];
        if (tree.height >= tree.maxHeight)
            continue;
        int64_t sum = 0;
        for (const vec2i& magnet : s_magnets)
            sum += TreesDistanceSq(tree.x, tree.y, magnet.x, magnet.y);
        if (bestIndex < 0 || sum < best)
        {
            best = sum;
            bestIndex = static_cast<int32_t>(i);
        }
    }
    // Without magnets, or with every tree at its full height, the index drawn at the end of the
    // last GrowStep stays in force.
    if (bestIndex >= 0)
        m_growIndex = bestIndex;
}

void Trees::GrowStep(float dt)
{
    // An expired timer is not reset here but only at the end of the step, and only if a growing
    // tree was found and nothing blocked this one. Otherwise the next update tries again at once
    // with another draw.
    m_growTimer -= dt;
    if (m_growTimer > 0.0f)
        return;
    IVegetationHost& host = *IVegetationHost::Get();
    const IGameWorld* world = TreesWorld(m_world);
    ChooseMagnetTarget();
    bool blocked = false;
    // The index may be out of range: it equals the tree count when the last search found nothing,
    // it may come from a save, and records may have been removed since. Growth is then skipped and
    // only the search below runs.
    if (m_growIndex >= 0 && static_cast<size_t>(m_growIndex) < m_trees.size())
    {
        TreeRec& tree = m_trees[static_cast<size_t>(m_growIndex)];
        int32_t top = 0;
        int32_t bottom = 0;
        if (!host.GetColumnSpan(*m_world, tree.x, tree.y, top, bottom))
        {
            // The trunk went: the record goes and the step moves on to the next tree.
            tree = m_trees.back();
            // The last record may now stand at m_growIndex, but it is not grown in this step,
            // because a new index is drawn below from the shortened list.
            m_trees.pop_back();
        }
        else
        {
            // A marked trunk cell, or a player's order on the trunk or on the cell it would grow
            // into, holds the tree: growing re-chooses the column's parts, and an order given for
            // one part would no longer find its block.
            for (int32_t row = top - 1; row <= bottom && !blocked; ++row)
                blocked = (row >= top && world && world->TestCellFlags(tree.x, row, kTreePendingJobFlag)) ||
                          host.HasOrderAt(*m_world, CellPos{tree.x, row});
            // Rows count downwards, so the trunk's length is bottom - top + 1: rows 7 to 10 are 4
            // cells. The length is measured in the world and not taken from the record, so a trunk
            // that lost cells is judged by what stands.
            if (!blocked && bottom - top + 1 < tree.maxHeight && world && world->GetBlockType(tree.blockIndex))
            {
                // A front block right above the trunk ends its growth for good: a trunk of 4 cells
                // that was allowed 7 gets a maximum of 4 and does not try again even if the block
                // goes away later.
                if (world->GetFrontBlock(tree.x, top - 1))
                    tree.maxHeight = bottom - top + 1;
                else
                {
                    host.CopyFrontVariant(*m_world, CellPos{tree.x, top}, CellPos{tree.x, top - 1});
                    host.PlaceBlock(*m_world, CellPos{tree.x, top - 1}, tree.blockIndex, false);
                    ++tree.height;
                }
            }
        }
    }
    // The next tree to grow: from a random index onwards, the first that is still growing.
    const int32_t n = static_cast<int32_t>(m_trees.size());
    // The search runs from the drawn index to the end and does not wrap round. With 10 trees, a
    // draw of 7 and only tree 3 still growing, it ends at 10 and finds nothing; the timer stays
    // expired and the next update draws again.
    m_growIndex = Random::Int(n);
    while (m_growIndex < n &&
           m_trees[static_cast<size_t>(m_growIndex)].height >= m_trees[static_cast<size_t>(m_growIndex)].maxHeight)
        ++m_growIndex;
    const bool found = m_growIndex < n;
    // The growth time is shared among the trees: with a growthTime of 600, 20 trees give a step
    // every 30 seconds and 60 trees one every 10. A found tree means n is at least 1, so the
    // division is sound.
    if (found && !blocked)
        m_growTimer = TreesTuning().growthTime / static_cast<float>(n);
}

void Trees::SpreadStep(float dt)
{
    m_newTreeTimer -= dt;
    if (m_newTreeTimer > 0.0f)
        return;
    const IGameWorld* world = TreesWorld(m_world);
    if (!world)
        return;
    // The limit follows the width of the world: 200 columns at 30 percent allow 60 trees. It is
    // worked out in 64 bits so that the product cannot overflow before the division.
    const int64_t limit = static_cast<int64_t>(world->GetWidth()) * TreesTuning().maxCountPercent / 100;
    // At the limit the timer stays expired, and the limit is tested again next frame.
    if (static_cast<int64_t>(m_trees.size()) >= limit)
        return;
    CollectCandidates(m_candidates);
    if (!m_candidates.empty())
    {
        const TreeTuning tuning = TreesTuning();
        // The first registered tree of each column.
        const int32_t width = world->GetWidth();
        // The pointers lead into m_trees and hold only until PlantCandidate adds a record, which
        // may move the list. That is why m_columnTrees and m_grove are filled anew in each step
        // and not read after planting. The max keeps a negative width from becoming a huge size.
        m_columnTrees.assign(static_cast<size_t>(std::max(width, 0)), nullptr);
        for (const TreeRec& tree : m_trees)
            if (tree.x >= 0 && tree.x < width && !m_columnTrees[static_cast<size_t>(tree.x)])
                m_columnTrees[static_cast<size_t>(tree.x)] = &tree;
        // Groves: no sapling near a run of grovemaxnumber trees or more.
        for (int32_t i = 0; i < static_cast<int32_t>(m_candidates.size()); ++i)
        {
            const int32_t c = m_candidates[static_cast<size_t>(i)].x;
            m_grove.clear();
            int32_t left = c;
            int32_t right = c;
            const auto treeAt = [this, width](int32_t column) -> const TreeRec* {
                // A column outside the grid counts as one without a tree, which ends the walks
                // below at the edges of the world.
                return column >= 0 && column < width ? m_columnTrees[static_cast<size_t>(column)] : nullptr;
            };
            for (int32_t column = c; const TreeRec* tree = treeAt(column); --column)
            {
                m_grove.push_back(tree);
                left = column;
            }
            for (int32_t column = c + 1; const TreeRec* tree = treeAt(column); ++column)
            {
                m_grove.push_back(tree);
                right = column;
            }
            if (static_cast<int32_t>(m_grove.size()) >= tuning.groveMaxNumber)
            {
                const int64_t from = static_cast<int64_t>(left) - tuning.groveBetweenDistance;
                const int64_t to = static_cast<int64_t>(right) + tuning.groveBetweenDistance;
                for (int32_t j = 0; j < static_cast<int32_t>(m_candidates.size());)
                {
                    const int32_t x = m_candidates[static_cast<size_t>(j)].x;
                    if (x >= from && x <= to)
                    {
                        // The last candidate takes the place of the one let go, whose kind list
                        // waits among the spare ones.
                        std::swap(m_candidates[static_cast<size_t>(j)], m_candidates.back());
                        m_spareKinds.push_back(std::move(m_candidates.back().kinds));
                        m_spareKinds.back().clear();
                        m_candidates.pop_back();
                        if (j <= i)
                            --i;
                        continue;
                    }
                    ++j;
                }
            }
        }
        if (!m_candidates.empty())
        {
            const float n = static_cast<float>(m_candidates.size());
            // Every place starts with an equal share, so without trees or magnets nearby the draw
            // is even.
            for (Candidate& candidate : m_candidates)
                candidate.weight = 1.0f / n;
            const int32_t horizon = world->GetHorizonRow();
            // Each matching tree nearby adds a tenth of the starting share. With 20 places the
            // start is 0.05 and each tree adds 0.005, so ten trees nearby double a place's chance.
            // Trees thus tend to spread from where their kind already stands.
            for (Candidate& candidate : m_candidates)
                for (const TreeRec& tree : m_trees)
                {
                    // Only trees of a kind that could sprout at this place count, so a neighbour
                    // of another kind gives it no extra weight.
                    if (std::find(candidate.kinds.begin(), candidate.kinds.end(), tree.blockIndex) ==
                        candidate.kinds.end())
                        continue;
                    const BlockType* type = world->GetBlockType(tree.blockIndex);
                    const float maxHeight = type ? TreeMaxHeightRows(*type, horizon) : kTreeDefaultMaxHeight;
                    // Only columns are compared here, not rows: a matching tree far above or below
                    // the place still counts when its column is near enough.
                    if (static_cast<float>(candidate.y) >= static_cast<float>(horizon) - maxHeight &&
                        std::abs(static_cast<int64_t>(tree.x) - candidate.x) <= tuning.radiusNearTree)
                        candidate.weight += 0.1f / n;
                }
            static std::vector<vec2i> s_magnets;
            CollectTreeMagnets(s_magnets);
            if (!s_magnets.empty())
                for (Candidate& candidate : m_candidates)
                {
                    int64_t sum = 0;
                    for (const vec2i& magnet : s_magnets)
                        sum += TreesDistanceSq(candidate.x, candidate.y, magnet.x, magnet.y);
                    // The mean squared distance is scaled so that 100 or more, about 10 cells,
                    // adds nothing. One magnet 5 cells away gives 25, so m is 0.25 and the weight
                    // rises by 7.5. As the starting share is at most 1, places near a magnet win
                    // most draws.
                    const float m = std::clamp(
                        static_cast<float>(sum / static_cast<int64_t>(s_magnets.size())) / 100.0f, 0.0f, 1.0f);
                    candidate.weight += (1.0f - m) * 10.0f;
                }
            SortCandidatesByWeight();
            float total = 0.0f;
            for (const Candidate& candidate : m_candidates)
                total += candidate.weight;
            // Each place owns a stretch of the total as long as its weight: for 0.1, 0.1 and 5.1
            // the total is 5.3, and r = 2 falls in the third stretch. Both sums add the weights in
            // the same sorted order, so rounding is the same and the running sum ends exactly on
            // the total.
            const float r = Random::Float() * total;
            float running = 0.0f;
            for (const Candidate& candidate : m_candidates)
            {
                running += candidate.weight;
                if (running >= r)
                {
                    PlantCandidate(candidate);
                    // The step plants at most one sapling.
                    break;
                }
            }
        }
    }
    // The timer restarts even when no place was found, so a full search of the grid is not
    // repeated on each frame. The interval already counts a sapling planted just now.
    m_newTreeTimer = NewTreeInterval();
}

void Trees::SortCandidatesByWeight()
{
    // A stable sort by weight is a sort by weight and then by place in the list. The order is
    // worked out on the side and the candidates are moved into it through a second list, both kept
    // from step to step (a stable sort of the list itself takes a buffer from the heap each time).
    m_sortOrder.clear();
    m_sortOrder.reserve(m_candidates.size());
    for (size_t i = 0; i < m_candidates.size(); ++i)
        m_sortOrder.emplace_back(m_candidates[i].weight, static_cast<uint32_t>(i));
    // The index breaks ties, so no two entries compare equal and std::sort has only one possible
    // result: weights 0.2, 0.1 and 0.1 come out as places 1, 2, 0.
    std::sort(m_sortOrder.begin(), m_sortOrder.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
    });
    // Swapped rather than moved, so that the kind lists of both lists keep their storage; those
    // of a longer list before wait among the spare ones.
    while (m_sortedCandidates.size() > m_candidates.size())
    {
        m_spareKinds.push_back(std::move(m_sortedCandidates.back().kinds));
        m_spareKinds.back().clear();
        m_sortedCandidates.pop_back();
    }
    m_sortedCandidates.resize(m_candidates.size());
    // Each index occurs once in the order, so each candidate is taken once. What lands in
    // m_candidates in exchange is an old entry, which the swap of the two lists then puts aside
    // for the next sort.
    for (size_t i = 0; i < m_sortOrder.size(); ++i)
        std::swap(m_sortedCandidates[i], m_candidates[m_sortOrder[i].second]);
    m_candidates.swap(m_sortedCandidates);
}

void Trees::CollectCandidates(std::vector<Candidate>& out)
{
    // The list's candidates are written over from the first on; those left over at the end give
    // their kind lists to the spare ones, which the candidates added past the list's end take.
    size_t used = 0;
    // Every way out of this method has to go through trim, or candidates of an earlier step would
    // stay in the list behind the ones written now.
    const auto trim = [this, &out, &used]() {
        while (out.size() > used)
        {
            m_spareKinds.push_back(std::move(out.back().kinds));
            m_spareKinds.back().clear();
            out.pop_back();
        }
    };
    const auto add = [this, &out, &used](int32_t x, int32_t y) -> Candidate& {
        if (used == out.size())
        {
            out.emplace_back();
            if (!m_spareKinds.empty())
            {
                out.back().kinds = std::move(m_spareKinds.back());
                m_spareKinds.pop_back();
            }
        }
        // The reference is good only until the next add, which may grow the list and move its
        // entries. The old weight and kinds have to be reset here because the entry may be one
        // from an earlier step.
        Candidate& made = out[used++];
        made.x = x;
        made.y = y;
        made.weight = 0.0f;
        made.kinds.clear();
        // A place takes at most every kind once: its list is made with room for them all.
        if (made.kinds.capacity() < m_kinds.size())
            made.kinds.reserve(m_kinds.size());
        return made;
    };
    const IGameWorld* world = TreesWorld(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!world || !host)
    {
        trim();
        return;
    }
    const int32_t horizon = world->GetHorizonRow();
    // The kinds with their block types and row bounds.
    struct KindRows
    {
        int32_t blockIndex;
        const BlockType* type;
        int32_t top;
        int32_t bottom;
    };
    static std::vector<KindRows> s_kinds;
    s_kinds.clear();
    int32_t lowest = horizon;
    for (const TreeKind& kind : m_kinds)
    {
        const BlockType* type = world->GetBlockType(kind.blockIndex);
        if (!type)
            continue;
        const float deep = TreeMaxDeepRows(*type, *world);
        // Rows count downwards, so the highest row allowed is the horizon minus the kind's height
        // bound. With the horizon at 20, a height bound of 8 and a depth of 5, top is 12 and
        // bottom is 25, and the test below lets the kind sprout in rows 12 to 24.
        const int32_t top = static_cast<int32_t>(static_cast<float>(horizon) - TreeMaxHeightRows(*type, horizon));
        const int32_t bottom = static_cast<int32_t>(static_cast<float>(horizon) + deep);
        s_kinds.push_back(KindRows{kind.blockIndex, type, top, bottom});
        // The scan has to reach down only as far as the deepest kind, and at least to the horizon.
        lowest = std::max(lowest, bottom);
    }
    if (s_kinds.empty())
    {
        trim();
        return;
    }
    // The scan looks at the ground in row y + 1. With y below this bound, y + 1 is at most the
    // last row of the grid.
    lowest = std::min(lowest, world->GetHeight() - 1);
    const CellPos start = world->GetStartCell();
    const CellPos shop = host->GetShopCell(*m_world);
    const int32_t width = world->GetWidth();
    for (int32_t x = 0; x < width; ++x)
    {
        // Three columns each around the start cell and the shop stay free of saplings, over the
        // full height.
        if (std::abs(x - start.x) <= 1 || std::abs(x - shop.x) <= 1)
            continue;
        for (int32_t y = 0; y < lowest; ++y)
        {
            // The range is asked for each row because the coast may differ from row to row. With a
            // row from 0 to 99, saplings fit in columns 5 to 94.
            const auto [left, right] = host->GetRowRange(y);
            if (x < left + kTreeCoastColumns || x > right - kTreeCoastColumns)
                continue;
            // A place is an empty cell with a block right below it. A back block alone passes this
            // test, but TreeGroundSuits then needs a front block with a fitting property.
            if (TreesHasAnyBlock(*world, x, y) || !TreesHasAnyBlock(*world, x, y + 1))
                continue;
            const BlockType* ground = world->GetFrontBlock(x, y + 1);
            Candidate* candidate = nullptr;
            bool plantable = false;
            bool asked = false;
            for (const KindRows& kind : s_kinds)
            {
                if (y < kind.top || y >= kind.bottom || !TreeGroundSuits(ground, *kind.type))
                    continue;
                // CanPlantAt does not depend on the kind, so it is asked once per cell and only
                // after some kind fits the row and the ground. The call also has a side effect, as
                // it drops a felled cell's entry once its time is over.
                if (!asked)
                {
                    asked = true;
                    plantable = CanPlantAt(CellPos{x, y});
                }
                if (!plantable)
                    break;
                // The candidate is made with its first fitting kind, so each place listed has at
                // least one. The pointer stays good through this loop because add is called at
                // most once per cell.
                if (!candidate)
                    candidate = &add(x, y);
                candidate->kinds.push_back(kind.blockIndex);
            }
        }
    }
    trim();
}

bool Trees::CanPlantAt(const CellPos& cell)
{
    const IGameWorld* world = TreesWorld(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!world || !host)
        return false;
    if (Water::GetWaterLevel(*m_world, cell) > kTreeMostWaterFifths)
        return false;
    if (world->TestCellFlags(cell.x, cell.y + 1, kTreePendingJobFlag))
        return false;
    // The player's orders keep their cells: neither the cell nor its ground takes a sapling.
    if (IsOrderedPlace(*m_world, cell))
        return false;
    if (host->HasDwarfJobAt(cell) || host->IsInRoom(*m_world, cell))
        return false;
    if (const auto felled = m_felledCells.find(world->CellToIndex(cell.x, cell.y)); felled != m_felledCells.end())
    {
        // A cell felled at 100 with a felledTime of 60 stays closed up to and including 160. After
        // that the entry is dropped, so later calls find nothing in the map; this happens even if
        // the entity test below then refuses the cell.
        if (m_felledTimes[static_cast<size_t>(felled->second)] + TreesTuning().felledTime >= WorldClock)
            return false;
        RemoveFelledSlot(felled);
    }
    return !host->IsTakenByEntity(*m_world, cell);
}

bool Trees::IsOrderedPlace(const World& world, const CellPos& cell)
{
    const IVegetationHost* host = IVegetationHost::Get();
    // The ground counts too, since planting can change it: PlantCandidate may turn a dirt block
    // into its rooted variant.
    return host && (host->HasOrderAt(world, cell) || host->HasOrderAt(world, CellPos{cell.x, cell.y + 1}));
}

void Trees::PlantCandidate(const Candidate& candidate)
{
    IVegetationHost& host = *IVegetationHost::Get();
    const IGameWorld* world = TreesWorld(m_world);
    if (candidate.kinds.empty() || !world)
        return;
    TreeRec record;
    record.x = candidate.x;
    record.y = candidate.y;
    record.height = 1;
    // The kind is drawn evenly from those that fit this place; the weights only decided the place.
    record.blockIndex = candidate.kinds[static_cast<size_t>(Random::Int(static_cast<int>(candidate.kinds.size())))];
    int32_t kindMax = 2;
    for (const TreeKind& kind : m_kinds)
        if (kind.blockIndex == record.blockIndex)
        {
            kindMax = kind.maxHeight;
            break;
        }
    record.maxHeight = Random::Range(2, kindMax);
    if (host.IsHalloweenSeason() && Random::Float() <= kHalloweenChance)
    {
        // A Halloween kind replaces the type and the maximum height drawn above. It is not checked
        // against the ground, which was tested for the ordinary kinds only.
        const char* name = kHalloweenTrees[static_cast<size_t>(Random::Int(static_cast<int>(kHalloweenTrees.size())))];
        record.blockIndex = host.FindBlockTypeIndex(*m_world, name);
        record.maxHeight = Random::Range(2, kHalloweenMaxHeight);
    }
    m_trees.push_back(record);
    m_fireflyRefresh = 1;
    const CellPos groundCell{record.x, record.y + 1};
    // On dirt, one draw in two swaps the ground for the first child type with roots. Dirt without
    // such a child stays as it is.
    if (const BlockType* ground = world->GetFrontBlock(groundCell.x, groundCell.y);
        ground && ground->HasProperty(Prop_dirt) && Random::Int(2) == 1)
        for (const BlockType* derived : ground->children)
            if (derived && derived->HasProperty(Prop_roots))
            {
                host.SetFrontBlock(*m_world, groundCell, derived->id, true);
                host.OnBlockPlaced(*m_world, groundCell, derived->id);
                break;
            }
    host.OnBlockPlaced(*m_world, CellPos{record.x, record.y}, record.blockIndex);
    host.PlaceBlock(*m_world, CellPos{record.x, record.y}, record.blockIndex, true);
    // The new tree shortens a long wait but never lengthens one. With a growthTime of 600 and 40
    // trees the share is 15, so a timer at 50 drops to 15 and one at 8 stays. With 400 trees the
    // share of 1.5 is raised to 2.
    const float grow = TreesTuning().growthTime / static_cast<float>(m_trees.size());
    m_growTimer = std::min(m_growTimer, grow);
    if (m_growTimer <= kTreeShortestGrowTimer)
        m_growTimer = kTreeShortestGrowTimer;
}

void Trees::PlantTree(const CellPos& ground, int32_t height)
{
    const IGameWorld* world = TreesWorld(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    if (m_kinds.empty() || !world || !host)
        return;
    // The caller names the ground cell; the foot of the trunk is the cell above it, as rows count
    // downwards.
    const CellPos cell{ground.x, ground.y - 1};
    const BlockType* groundType = world->GetFrontBlock(ground.x, ground.y);
    // The choices point into m_kinds, which does not change during this call. The list is emptied
    // at each start, so pointers from an earlier call are not used.
    static std::vector<const TreeKind*> s_choices;
    s_choices.clear();
    for (const TreeKind& kind : m_kinds)
    {
        const BlockType* type = world->GetBlockType(kind.blockIndex);
        if (!type || !TreeGroundSuits(groundType, *type))
            continue;
        // These tests concern the cell and not the kind, so if one of them fails, no kind is left
        // and nothing is planted.
        if (TreesHasAnyBlock(*world, cell.x, cell.y) || Water::HasWater(*m_world, cell, 2) ||
            host->IsTakenByEntity(*m_world, cell) || IsOrderedPlace(*m_world, cell))
            continue;
        s_choices.push_back(&kind);
    }
    if (s_choices.empty())
        return;
    const TreeKind& kind = *s_choices[static_cast<size_t>(Random::Int(static_cast<int>(s_choices.size())))];
    TreeRec record;
    record.x = cell.x;
    record.y = cell.y;
    // The min keeps the lower bound from passing the upper one: a kind with a maximum of 1 draws
    // from 1 to 1, one with 6 from 2 to 6.
    record.maxHeight = Random::Range(std::min(kind.maxHeight, 2), kind.maxHeight);
    // The height asked for is only an upper wish: asking for 5 with a drawn maximum of 3 plants a
    // full-grown trunk of 3 cells.
    record.height = std::min(height, record.maxHeight);
    record.blockIndex = kind.blockIndex;
    // The trunk stops below the first cell that holds a block or a player's order, or lies above
    // the grid: planting never overwrites a block nor takes the cell of an order.
    for (int32_t i = 1; i < record.height; ++i)
        if (!world->IsInside(cell.x, cell.y - i) || TreesHasAnyBlock(*world, cell.x, cell.y - i) ||
            host->HasOrderAt(*m_world, CellPos{cell.x, cell.y - i}))
        {
            // The index of the first barred cell is the number of free cells below it: for a foot
            // in row 10 and a block in row 7, i is 3 and the trunk takes rows 10, 9 and 8. The
            // maximum height stays, so the tree may try to grow on later.
            record.height = i;
            break;
        }
    // The record goes in before the blocks are set, with the height already cut to what will
    // stand.
    RegisterTree(record);
    host->OnBlockPlaced(*m_world, cell, kind.blockIndex);
    for (int32_t i = 0; i < record.height; ++i)
        host->SetFrontBlock(*m_world, CellPos{cell.x, cell.y - i}, kind.blockIndex, true);
}

void Trees::RebuildFireflies()
{
    const IGameWorld* world = TreesWorld(m_world);
    struct Group
    {
        int32_t x0, y0, x1, y1;
    };
    static std::vector<Group> s_groups;
    s_groups.clear();
    for (const TreeRec& tree : m_trees)
    {
        bool joined = false;
        for (Group& group : s_groups)
            if (group.x0 - 2 <= tree.x && tree.x <= group.x1 + 2 && (group.y0 + group.y1) / 2 - tree.y < 2)
            {
                joined = true;
                if (tree.x < group.x0)
                    --group.x0;
                else if (tree.x > group.x1)
                    ++group.x1;
            }
        if (!joined)
            s_groups.push_back(Group{tree.x, tree.y, tree.x, tree.y});
    }
    // The marks show which fireflies still have trees under them. Those left unmarked after the
    // groups have been gone through are removed at the end.
    for (const Ref<TreesFirefly>& firefly : m_fireflies)
        firefly->used = 0;
    const float cs = world ? static_cast<float>(world->GetCellSize()) : 0.0f;
    for (const Group& group : s_groups)
    {
        // Both ends count: a group from column 10 to 14 is 5 wide and just gets a firefly, one
        // from 10 to 13 does not.
        if (group.x1 - group.x0 + 1 < kFireflyWidth)
            continue;
        bool overlapped = false;
        // A firefly whose columns touch the group is kept as it is, so its effect runs on without
        // a restart. One made for an earlier group in this same loop counts as well, so
        // overlapping groups share one.
        for (const Ref<TreesFirefly>& firefly : m_fireflies)
            if (firefly->x1 >= group.x0 && firefly->x0 <= group.x1)
            {
                firefly->used = 1;
                overlapped = true;
            }
        if (overlapped)
            continue;
        int32_t effect = -1;
        if (Effecter* effects = Effecter::InstanceIfExists())
        {
            // The effect sits in the middle of the group's middle cell. With cells of 32 and
            // columns 10 to 14 the middle column is 12, and x becomes 384 + 16 = 400.
            const vec2f at(cs * static_cast<float>(group.x0 + (group.x1 - group.x0) / 2) + cs / 2.0f,
                           cs * static_cast<float>(group.y0 + (group.y1 - group.y0) / 2) + cs / 2.0f);
            effect =
                effects->Play(kFireflyEffect, &at, true, false, 1.0f, kFireflyLayer, 0.0f, false, false, 1.0f, 0.0f);
        }
        // The firefly is kept even when no effect manager exists. Its handle is then -1, which the
        // destructor and the removal below both test for.
        Ref<TreesFirefly> firefly(new TreesFirefly(effect, group.x0, group.y0, group.x1, group.y1));
        firefly->used = 1;
        m_fireflies.push_back(firefly);
    }
    for (size_t i = 0; i < m_fireflies.size();)
    {
        if (m_fireflies[i]->used)
        {
            ++i;
            continue;
        }
        if (Effecter* effects = Effecter::InstanceIfExists(); effects && m_fireflies[i]->effect >= 0)
            effects->Stop(m_fireflies[i]->effect);
        // The handle is cleared before the object is let go, or its destructor would ask for a
        // fade of an effect that has just been stopped.
        m_fireflies[i]->effect = -1;
        m_fireflies[i] = m_fireflies.back();
        // The index does not advance after a removal, because the former last firefly now stands
        // at i and has yet to be tested.
        m_fireflies.pop_back();
    }
}

bool Trees::HasTreeBlock(int32_t blockIndex, const std::vector<int32_t>& treeTypes) const
{
    const IGameWorld* world = TreesWorld(m_world);
    const BlockType* type = world ? world->GetBlockType(blockIndex) : nullptr;
    if (!type)
        return false;
    if (std::find(treeTypes.begin(), treeTypes.end(), type->id) != treeTypes.end())
        return true;
    // A variant derived from a tree type counts as a tree through its base, even if its own id is
    // not in the list. Only one level of base is looked at.
    return type->GetBase() && std::find(treeTypes.begin(), treeTypes.end(), type->GetBase()->id) != treeTypes.end();
}

void Trees::ValidateTrees()
{
    const IGameWorld* world = TreesWorld(m_world);
    // Without a world there is no grid to check the records against.
    if (!world)
        return;
    static std::vector<int32_t> s_treeTypes;
    s_treeTypes.clear();
    // The loop ends at the first index without a type, so the tree types are found only as long as
    // the indices have no gap.
    for (int32_t i = 0; const BlockType* type = world->GetBlockType(i); ++i)
        if (type->HasProperty(Prop_tree))
            s_treeTypes.push_back(type->id);
    for (size_t i = 0; i < m_trees.size();)
    {
        const TreeRec& tree = m_trees[i];
        // Only the foot cell decides: a record stays if any tree type stands there, even another
        // one than the record names. Heights are not compared with the world.
        if (HasTreeBlock(world->GetFrontBlockIndex(tree.x, tree.y), s_treeTypes))
        {
            ++i;
            continue;
        }
        // The last record takes this place, and i stays put so that it is tested next.
        m_trees[i] = m_trees.back();
        m_trees.pop_back();
    }
}

void Trees::LoadKinds()
{
    m_kinds.clear();
    const IVegetationHost* host = IVegetationHost::Get();
    if (!host)
        return;
    std::vector<VegetationTemplate> entries;
    LoadVegetationTemplates(TreesWorld(m_world), host->GetVegetationTemplate(), entries);
    // When the template names a block type more than once, the first entry counts and the maximum
    // heights of later ones are ignored. One kind per type also keeps the draw in PlantTree even.
    for (const VegetationTemplate& entry : entries)
        if (std::none_of(m_kinds.begin(), m_kinds.end(),
                         [&](const TreeKind& kind) { return kind.blockIndex == entry.blockIndex; }))
            m_kinds.push_back(TreeKind{entry.blockIndex, entry.heightMax});
}

bool Trees::SaveState(IByteStream& stream) const
{
    const IGameWorld* world = TreesWorld(m_world);
    bool ok = FileUtils::WriteFloat32(stream, m_growTimer);
    // The write stands before "&& ok" on purpose: every write is still made after one has failed,
    // and the result only remembers the failure. LoadState reads the same fields in the same
    // order, so a change here needs its match there.
    ok = FileUtils::WriteFloat32(stream, m_newTreeTimer) && ok;
    ok = FileUtils::WriteInt(stream, m_growIndex) && ok;
    ok = FileUtils::WriteInt(stream, m_reserved) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_trees.size())) && ok;
    for (const TreeRec& tree : m_trees)
    {
        ok = FileUtils::WriteInt(stream, tree.x) && ok;
        ok = FileUtils::WriteInt(stream, tree.y) && ok;
        ok = FileUtils::WriteInt(stream, tree.maxHeight) && ok;
        const BlockType* type = world ? world->GetBlockType(tree.blockIndex) : nullptr;
        // The type is saved by name, so a load finds it again even if the indices of the block
        // types have shifted. A record without a type gets an empty name, which loads as index -1.
        ok = FileUtils::WriteString(stream, type ? type->name.Text().c_str() : "") && ok;
        ok = FileUtils::WriteInt(stream, tree.height) && ok;
    }
    return FileUtils::WriteInt(stream, kEndMarker) && ok;
}

bool Trees::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    const bool named = version >= SaveVersion::kTreeBlockNames;
    m_fireflyRefresh = 1;
    // The old state goes before anything is read, so a load that fails part way leaves the
    // registry empty or partly filled and not as it was before.
    Clear();
    int32_t count = 0;
    if (!FileUtils::ReadFloat32(stream, m_growTimer) || !FileUtils::ReadFloat32(stream, m_newTreeTimer) ||
        !FileUtils::ReadInt(stream, m_growIndex) || !FileUtils::ReadInt(stream, m_reserved) ||
        !FileUtils::ReadInt(stream, count))
        return false;
    // Each record holds at least its cell, its heights and a name's length or an index.
    if (!FileUtils::CountFits(stream, count, 4 * 5))
        return false;
    const IVegetationHost* host = IVegetationHost::Get();
    m_trees.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        TreeRec tree;
        if (!FileUtils::ReadInt(stream, tree.x) || !FileUtils::ReadInt(stream, tree.y) ||
            !FileUtils::ReadInt(stream, tree.maxHeight))
            return false;
        if (named)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            tree.blockIndex = host && m_world && !name.empty() ? host->FindBlockTypeIndex(*m_world, name) : -1;
        }
        else if (!FileUtils::ReadInt(stream, tree.blockIndex))
            return false;
        if (!FileUtils::ReadInt(stream, tree.height))
            return false;
        m_trees.push_back(tree);
    }
    // The records are checked against the blocks in the world, so the grid has to be loaded before
    // the trees; otherwise they would all be dropped here.
    ValidateTrees();
    // Clear emptied the kinds at the start, and they are not part of the save, so they are read
    // from the template again.
    LoadKinds();
    // Saves from the versions between the two marks carry one more list of integers. Its values
    // are not used, but they have to be read to bring the stream to the end marker; count serves
    // as a scratch variable here.
    if (version >= SaveVersion::kTreesLegacyList && !named)
    {
        int32_t legacy = 0;
        if (!FileUtils::ReadInt(stream, legacy) || !FileUtils::CountFits(stream, legacy, 4))
            return false;
        for (int32_t i = 0; i < legacy; ++i)
            if (!FileUtils::ReadInt(stream, count))
                return false;
    }
    int32_t marker = 0;
    if (!FileUtils::ReadInt(stream, marker))
        return false;
    // This keeps the next Update from overwriting the loaded timers with fresh ones. It then takes
    // the refresh branch instead, as m_fireflyRefresh was raised at the start.
    m_started = 1;
    return true;
}
