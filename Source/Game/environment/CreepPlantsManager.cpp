// The creeping plants of the world.
#include "Source/Game/environment/CreepPlantsManager.h"

#include "Source/Game/environment/BasePlant.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>

namespace
{
// The seeding's process-wide state: the timer, whether a cell waits and which.
float s_seedTimer = CreepPlantsManager::kFirstSeedSeconds;
// Set and used up within one call of Seed; s_seedCell has a meaning only while this is 1.
uint8_t s_seedPending = 0;
CellPos s_seedCell;
// Flags that keep plants away from a cell.
constexpr uint16_t kPlantBlockingFlags = 0x800 | 0x1000 | 0x4000 | 0x8000;
constexpr uint16_t kSeedHiddenFlags = 0x2 | 0x100;
// Plants never grow below this share of the world's height (percent).
constexpr int64_t kDeepestPercent = 80;
// Water of this many fifths keeps a plant off a cell.
constexpr int32_t kPlantWaterFifths = 4;
// Seeds keep this squared distance from the boost points.
constexpr int64_t kBoostDistanceSq = 17;
// A plant at a squared distance below this is a side neighbour.
constexpr float kNeighbourDistanceSq = 1.5f;
// The block type the seeding places.
constexpr const char* kSeedBlock = "plants";

float PlantDistanceSq(const CellPos& a, const CellPos& b)
{
    const float dx = static_cast<float>(a.x - b.x);
    const float dy = static_cast<float>(a.y - b.y);
    return dx * dx + dy * dy;
}

// Only widens the box, without the one-cell margin, so callers follow it with GrowGroupBox.
void IncludeInGroup(CreepPlantsManager::PlantGroup& group, const CellPos& c)
{
    group.minX = std::min(group.minX, c.x);
    group.minY = std::min(group.minY, c.y);
    group.maxX = std::max(group.maxX, c.x);
    group.maxY = std::max(group.maxY, c.y);
}

// The box's size grows by 2 in both directions about its centre.
void GrowGroupBox(CreepPlantsManager::PlantGroup& group)
{
    --group.minX;
    --group.minY;
    ++group.maxX;
    ++group.maxY;
}

// A cheap test before the plants are compared one by one. Each plant is included and the box then
// grown, so a side neighbour of any member lies inside.
bool GroupBoxContains(const CreepPlantsManager::PlantGroup& group, const CellPos& c)
{
    return c.x >= group.minX && c.x <= group.maxX && c.y >= group.minY && c.y <= group.maxY;
}
} // namespace

float CreepPlantsManager::GetSeedTimer() { return s_seedTimer; }
// Also drops a waiting cell, so the next seeding chooses afresh.
void CreepPlantsManager::SetSeedTimer(float seconds)
{
    s_seedTimer = seconds;
    s_seedPending = 0;
}

// Only the cooldowns are stored, since the groups form again from the plants. Each write runs
// before "&& ok" is applied, so one failure is remembered but does not skip the later writes.
bool CreepPlantsManager::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_cooldowns.size()));
    for (const SpreadCooldown& c : m_cooldowns)
    {
        ok = FileUtils::WriteInt(stream, c.x) && ok;
        ok = FileUtils::WriteInt(stream, c.y) && ok;
        ok = FileUtils::WriteFloat32(stream, c.timer) && ok;
    }
    return FileUtils::WriteInt(stream, kEndMarker) && ok;
}

bool CreepPlantsManager::LoadState(IByteStream& stream)
{
    m_cooldowns.clear();
    int32_t count = 0;
    // One record takes 12 bytes, two integers and a float; checking the count first keeps a
    // damaged one from driving the loop.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 12))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        SpreadCooldown c;
        if (!FileUtils::ReadInt(stream, c.x) || !FileUtils::ReadInt(stream, c.y) ||
            !FileUtils::ReadFloat32(stream, c.timer))
            return false;
        m_cooldowns.push_back(c);
    }
    int32_t marker = 0;
    return FileUtils::ReadInt(stream, marker);
}

void CreepPlantsManager::RestorePlants()
{
    World* world = CurrentWorld;
    const IGameWorld* game = IGameWorld::Of(world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host)
        return;
    for (int32_t y = 0; y < game->GetHeight(); ++y)
        for (int32_t x = 0; x < game->GetWidth(); ++x)
        {
            const WorldCell* cell = game->GetCell(x, y);
            if (!cell || cell->front < 0)
                continue;
            const BlockType* type = game->GetBlockType(cell->front);
            if (type && (type->HasProperty(Prop_creep_plant) || type->HasProperty(Prop_predator_plant)))
                host->OnBlockPlaced(*world, CellPos{x, y}, cell->front);
        }
}

// One pass over the groups of the plant's kind: the first it touches takes it in, and each later
// one it touches is poured into that first group.
void CreepPlantsManager::AddPlant(BasePlant* plant)
{
    const CellPos c = plant->GetCell();
    const int32_t kind = plant->GetBlockType();
    if (IVegetationHost* host = IVegetationHost::Get())
        host->RepathThroughCell(c);
    int32_t kindGroups = 0;
    int32_t joined = -1;
    // The index moves on only where a group stays. A merge fills the slot with the last group,
    // which must be looked at as well.
    for (int32_t i = 0; i < static_cast<int32_t>(m_groups.size());)
    {
        PlantGroup& group = m_groups[static_cast<size_t>(i)];
        if (group.kind != kind)
        {
            ++i;
            continue;
        }
        ++kindGroups;
        const bool touches = GroupBoxContains(group, c) &&
                             std::any_of(group.plants.begin(), group.plants.end(), [&](const BasePlant* other) {
                                 return PlantDistanceSq(other->GetCell(), c) < kNeighbourDistanceSq;
                             });
        if (!touches)
        {
            ++i;
            continue;
        }
        if (joined < 0)
        {
            joined = i;
            plant->RefreshSpread();
            plant->SetGroupIndex(i);
            group.plants.push_back(plant);
            IncludeInGroup(group, c);
            GrowGroupBox(group);
            ++i;
            continue;
        }
        // A second group the plant touches merges into the first.
        PlantGroup& first = m_groups[static_cast<size_t>(joined)];
        for (BasePlant* other : group.plants)
            if (std::find(first.plants.begin(), first.plants.end(), other) == first.plants.end())
            {
                first.plants.push_back(other);
                IncludeInGroup(first, other->GetCell());
            }
        GrowGroupBox(first);
        m_groups[static_cast<size_t>(i)] = std::move(m_groups.back());
        m_groups.pop_back();
        --kindGroups;
    }
    if (joined >= 0)
        return;
    const IVegetationHost* host = IVegetationHost::Get();
    const IVegetationHost::PlantSettings settings = host ? host->GetPlantSettings() : IVegetationHost::PlantSettings{};
    // With a limit of 3, a plant that touches none of three existing groups joins none. It keeps
    // group index -1 and never spreads, because Spread draws only from groups.
    if (kindGroups >= settings.harmlessMaxPoints)
        return;
    PlantGroup group;
    group.plants.push_back(plant);
    group.minX = group.maxX = c.x;
    group.minY = group.maxY = c.y;
    GrowGroupBox(group);
    // The same wait that Update gives a group of one plant, 1 * 1 * levelCoef.
    group.timer = settings.levelCoef;
    group.kind = kind;
    plant->SetGroupIndex(static_cast<int32_t>(m_groups.size()));
    m_groups.push_back(std::move(group));
}

// A group that loses its last plant stays in the list, and counts towards its kind's limit, until
// its timer runs out in Update.
void CreepPlantsManager::RemovePlant(BasePlant* plant)
{
    m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), plant), m_pending.end());
    for (PlantGroup& group : m_groups)
    {
        const auto it = std::find(group.plants.begin(), group.plants.end(), plant);
        if (it == group.plants.end())
            continue;
        *it = group.plants.back();
        group.plants.pop_back();
        // The leaving plant may be inside its destructor, where its CollectSpreadCells is no
        // longer callable, so it is taken out before the others refresh.
        for (BasePlant* other : group.plants)
            if (other != plant && PlantDistanceSq(other->GetCell(), plant->GetCell()) < kNeighbourDistanceSq)
                other->RefreshSpread();
        return;
    }
}

// Replaces the remaining time rather than adding to it. A plant without a group passes -1, which
// is ignored.
void CreepPlantsManager::HoldGroup(int32_t groupIndex, float seconds)
{
    if (groupIndex >= 0 && static_cast<size_t>(groupIndex) < m_groups.size())
        m_groups[static_cast<size_t>(groupIndex)].timer = seconds;
}

// Compares squares, the limit included: a distance of 3 covers cells up to a squared distance of
// 9. Without a config only the cooldown's own cell matches.
bool CreepPlantsManager::IsNearCooldown(const CellPos& cell) const
{
    const Config* config = Config::InstanceIfExists();
    const float distance = config ? static_cast<float>(config->grownnewplantdistance) : 0.0f;
    return std::any_of(m_cooldowns.begin(), m_cooldowns.end(), [&](const SpreadCooldown& c) {
        return PlantDistanceSq(CellPos{c.x, c.y}, cell) <= distance * distance;
    });
}

// Does not check that the cell has a wall or is empty; CollectSeedCells and
// CreepPlant::CollectSpreadCells do that when they gather candidates.
bool CreepPlantsManager::CanPlaceAt(const CellPos& cell) const
{
    World* world = CurrentWorld;
    const IGameWorld* game = IGameWorld::Of(world);
    const IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host || !game->IsInside(cell.x, cell.y))
        return false;
    // Multiplied in 64 bits and rounded down: a height of 256 gives 204, so row 204 is allowed and
    // row 205 refused.
    if (cell.y > static_cast<int64_t>(game->GetHeight()) * kDeepestPercent / 100)
        return false;
    if (Water::HasWater(*world, cell, kPlantWaterFifths))
        return false;
    if (game->TestCellFlags(cell.x, cell.y, kPlantBlockingFlags))
        return false;
    if (const BlockType* block = game->GetBlockAt(cell.x, cell.y); block && block->HasProperty(Prop_pyramid_block))
        return false;
    return !host->HasAttackableAt(*world, cell);
}

// True means that candidates were found, not that a plant was placed, since CanPlaceAt may refuse
// them all. The group must have at least one plant, which Update sees to.
bool CreepPlantsManager::Spread(PlantGroup& group)
{
    m_cells.clear();
    // The draws may repeat a plant, so the extra ten help small groups: 5 plants get 15 tries. The
    // first plant with free cells ends the search.
    const int32_t tries = static_cast<int32_t>(group.plants.size()) + 10;
    for (int32_t t = 0; t < tries && m_cells.empty(); ++t)
    {
        BasePlant* plant = group.plants[static_cast<size_t>(Random::Int(static_cast<int>(group.plants.size())))];
        if (plant->CanSpread())
            plant->CollectSpreadCells(m_cells);
    }
    if (m_cells.empty())
        return false;
    IVegetationHost* host = IVegetationHost::Get();
    const Config* config = Config::InstanceIfExists();
    // Candidates are drawn at random and removed until one is accepted, so each is tried at most
    // once.
    while (!m_cells.empty())
    {
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(m_cells.size())));
        const CellPos cell = m_cells[pick];
        m_cells.erase(m_cells.begin() + static_cast<std::ptrdiff_t>(pick));
        if (!CanPlaceAt(cell) || !host || !CurrentWorld)
            continue;
        host->SetFrontBlock(*CurrentWorld, cell, group.kind, true);
        // A plant made here goes to the pending list, not into m_groups, so the reference to the
        // group stays valid.
        host->OnBlockPlaced(*CurrentWorld, cell, group.kind);
        m_cooldowns.push_back(SpreadCooldown{cell.x, cell.y, config ? config->grownnewplanttime : 0.0f});
        break;
    }
    return true;
}

// The order matters: new plants join before the timers run, so that they count in their group's
// size, and seeding comes last, so that it sees the cooldowns of this second's spreading.
void CreepPlantsManager::Update(float elapsed)
{
    // Moved out first: joining may make the group lists grow, and a plant made now waits.
    std::vector<BasePlant*> pending;
    pending.swap(m_pending);
    for (BasePlant* plant : pending)
        AddPlant(plant);
    for (size_t i = 0; i < m_cooldowns.size();)
    {
        m_cooldowns[i].timer -= elapsed;
        if (m_cooldowns[i].timer <= 0.0f)
        {
            // The last entry fills the gap and the index stays, so the moved cooldown is also
            // counted down in this call.
            m_cooldowns[i] = m_cooldowns.back();
            m_cooldowns.pop_back();
            continue;
        }
        ++i;
    }
    const IVegetationHost* host = IVegetationHost::Get();
    const float coef = host ? host->GetPlantSettings().levelCoef : 10.0f;
    for (size_t i = 0; i < m_groups.size();)
    {
        PlantGroup& group = m_groups[i];
        group.timer -= elapsed;
        if (group.timer > 0.0f)
        {
            ++i;
            continue;
        }
        const float n = static_cast<float>(group.plants.size());
        // The wait grows with the square of the size: at a coefficient of 10, one plant waits 10
        // seconds and four wait 160.
        group.timer = n * n * coef;
        // In a manager's first update a group that is due only has its timer restarted. Spread is
        // therefore not reached, and the flag is sure to be cleared below.
        if (m_firstUpdate)
        {
            ++i;
            continue;
        }
        if (group.plants.empty())
        {
            m_groups[i] = std::move(m_groups.back());
            m_groups.pop_back();
            continue;
        }
        // A group that found no free cell cuts this second short.
        if (!Spread(group))
            return;
        ++i;
    }
    if (s_predatorSeeder)
        s_predatorSeeder(elapsed);
    Seed(elapsed);
    m_firstUpdate = 0;
}

void CreepPlantsManager::CollectSeedCells(std::vector<CellPos>& out) const
{
    out.clear();
    World* world = CurrentWorld;
    const IGameWorld* game = IGameWorld::Of(world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host)
        return;
    // The bound is exclusive: a horizon of 50 and a harmlessDeep of 10 scan rows 0 to 59, or fewer
    // in a lower world.
    const int32_t rows = std::min(game->GetHorizonRow() + host->GetPlantSettings().harmlessDeep, game->GetHeight());
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < game->GetWidth(); ++x)
        {
            const WorldCell* cell = game->GetCell(x, y);
            // These plain cell tests come first, so the host is asked about darkness, rooms and
            // boosts only for empty wall cells.
            if (!cell || cell->back < 0 || cell->front >= 0 || (cell->flags & kSeedHiddenFlags) != 0)
                continue;
            const CellPos c{x, y};
            if (!host->IsDark(*world, c) || host->IsInRoom(*world, c) || host->IsNearBoost(*world, c, kBoostDistanceSq))
                continue;
            out.push_back(c);
        }
}

// When the timer runs out, a random cell away from the cooldowns is chosen and planted in the same
// call. If none is left, nothing waits and the full interval runs again.
void CreepPlantsManager::Seed(float elapsed)
{
    s_seedTimer -= elapsed;
    IVegetationHost* host = IVegetationHost::Get();
    if (s_seedTimer <= 0.0f)
    {
        s_seedPending = 0;
        s_seedTimer = static_cast<float>(host ? host->GetPlantSettings().harmlessSpawnTime : 100);
        CollectSeedCells(m_cells);
        while (!m_cells.empty())
        {
            const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(m_cells.size())));
            if (!IsNearCooldown(m_cells[pick]))
            {
                s_seedCell = m_cells[pick];
                s_seedPending = 1;
                break;
            }
            // A rejected cell leaves the list, so the loop ends even when all of them lie near
            // cooldowns.
            m_cells.erase(m_cells.begin() + static_cast<std::ptrdiff_t>(pick));
        }
    }
    if (!s_seedPending)
        return;
    if (CanPlaceAt(s_seedCell) && host && CurrentWorld)
    {
        // A world without this block type places nothing and keeps the normal interval; the short
        // retry below is for a refused cell, and it gathers the candidates anew.
        if (const int32_t plants = host->FindBlockTypeIndex(*CurrentWorld, kSeedBlock); plants >= 0)
        {
            host->SetFrontBlock(*CurrentWorld, s_seedCell, plants, true);
            host->OnBlockPlaced(*CurrentWorld, s_seedCell, plants);
        }
    }
    else
        s_seedTimer = kSeedRetrySeconds;
    s_seedPending = 0;
}
