// The little dragons' population: the first placement, growth, refounding off screen, eggs along
// the dragons' row, the spawn element, the saved state and the registry's hooks.
#include "Source/Game/ai/CellRevealHooks.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/WorkerDigHooks.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/DragonEgg.h"
#include "Source/Game/races/LittleDragon.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/BlockType.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace
{
// The most dragons sorted in place by the growth step.
constexpr size_t kInPlaceSortLimit = 64;
// The comma expression runs the registration while the program's static objects are built and then
// yields true, so the constant exists only to have an initialiser. The same form binds the update,
// the saved state, the reset and the two hooks below.
[[maybe_unused]] const bool s_dragonSpawnReader =
    (MonstersManager::RegisterSpawnReader(LittleDragon::kKind, &LittleDragon::LoadSpawnParams), true);
[[maybe_unused]] const bool s_dragonSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 75, &LittleDragon::UpdatePopulation),
     true);
// The save and load functions are registered as a pair and must agree on the three values and
// their order.
[[maybe_unused]] const bool s_dragonSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateLittleDragon,
                                         SaveVersion::kDragonPopulationFrom - 1, &LittleDragon::SaveSpawnState,
                                         &LittleDragon::LoadSpawnState),
     true);
[[maybe_unused]] const bool s_dragonReset =
    (MonstersManager::RegisterNewGameReset(&LittleDragon::ResetPopulation), true);

// The block type name compared without regard to case.
bool IsEggGround(const BlockType& type)
{
    const std::string name(type.name.Text().c_str());
    const std::string ground(LittleDragon::kEggGround);
    // The size test comes first because std::equal walks the second range as far as the first one
    // goes. The cast to unsigned char is needed because std::tolower is undefined for negative
    // char values. "Dirt4" and "DIRT4" both match.
    return name.size() == ground.size() && std::equal(name.begin(), name.end(), ground.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Every matching block dug out calls the placement, not just the first one; the placed flag inside
// PlaceInitialDragons makes the later calls return at once.
[[maybe_unused]] const bool s_dragonGroundHook = (
    WorkerDigHooks::blockDugOut =
        [](const BlockType& type, const vec2i&) {
            if (IsEggGround(type))
                LittleDragon::PlaceInitialDragons();
        },
    true);
// Revealed lava is a second way to found the population, with no test of the block type. Whichever
// hook fires first sets the placed flag, and the other then does nothing.
[[maybe_unused]] const bool s_dragonLavaHook = (
    CellRevealHooks::lavaRevealed = [](const CellPos&) { LittleDragon::PlaceInitialDragons(); }, true);

// The live dragons of the growth step, kept so that steady frames allocate nothing.
std::vector<Creature*> s_dragonsFound;
// Both lists hold plain pointers that are good only during one UpdatePopulation call. They are
// cleared and refilled each time, so nothing else may read them between frames, when a dragon may
// have been destroyed.
std::vector<LittleDragon*> s_dragonsSorted;

// Without a host the range is 0 to 0, and InitialCell then clamps every dragon to column 0.
std::pair<int32_t, int32_t> DragonRowRange(int32_t row)
{
    if (const IVegetationHost* host = IVegetationHost::Get())
        return host->GetRowRange(row);
    return {0, 0};
}

// Without a view no cell counts as visible, so SpawnOne takes its first draw.
bool IsDragonCellOnScreen(const vec2i& cell)
{
    const Frustum* view = Frustum::InstanceIfExists();
    return view && view->IsCellVisible(cell);
}

bool IsDragonKindEnabled()
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    return monsters && monsters->IsCreatureEnabled(HashString(LittleDragon::kKind));
}
} // namespace

void LittleDragon::ResetPopulation()
{
    s_placed = false;
    s_respawnTimer = kRespawnPeriod;
    // The egg timer stays at 0 until LoadSpawnParams sets it; an update before that would reach
    // the egg step at once.
    s_eggTimer = 0.0f;
    s_eggSpawnTime = kDefaultEggSpawnTime;
    s_riseRatio = kDefaultRiseRatio;
}

int32_t LittleDragon::DragonLimit()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return 0;
    const CharLevels* levels = CharLevels::InstanceIfExists();
    // Without a levels object the colony counts as level 0. Each division in Limit truncates on
    // its own: a width of 220 at level 8 gives 4 + 2 = 6 dragons.
    return Limit(world->GetWidth(), levels ? levels->GetLevel() : 0);
}

int32_t LittleDragon::CountDragons()
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    return monsters ? monsters->CountCreaturesOfType(kTypeLittleDragon) : 0;
}

bool LittleDragon::CompareHealth(const LittleDragon* a, const LittleDragon* b)
{
    return a->GetHealth() < b->GetHealth();
}

void LittleDragon::LoadSpawnParams(const TiXmlElement* spawn)
{
    if (spawn)
    {
        // An absent key overwrites the start value with 0, whereas a null element leaves both
        // values alone. A ratio of 0 is caught later in GrowDragons.
        s_eggSpawnTime = XmlParam::ReadFloat(spawn, "params/egg_spawn_time", 0.0f);
        s_riseRatio = XmlParam::ReadFloat(spawn, "params/rise_ratio", 0.0f);
    }
    s_eggTimer = s_eggSpawnTime;
}

bool LittleDragon::SaveSpawnState(IByteStream& stream)
{
    // The chain stops at the first failed write. LoadSpawnState reads in this same order.
    return FileUtils::WriteFloat32(stream, s_respawnTimer) && FileUtils::WriteFloat32(stream, s_eggTimer) &&
           FileUtils::WriteRaw8(stream, s_placed ? 1 : 0);
}

bool LittleDragon::LoadSpawnState(IByteStream& stream)
{
    // Older files and the project's own files written before the population keep what is here.
    const int version = FileUtils::GetLoadVersion();
    // Returning true here consumes no bytes, so the stream stays where it was for whatever is read
    // next.
    if (version < SaveVersion::kDragonPopulationFrom || SaveVersion::IsGuardianRecordMissing(version))
        return true;
    // The values go into locals first, so a read that fails halfway leaves the running state
    // untouched.
    float respawn = 0.0f;
    float egg = 0.0f;
    uint8_t placed = 0;
    if (!FileUtils::ReadFloat32(stream, respawn) || !FileUtils::ReadFloat32(stream, egg) ||
        !FileUtils::ReadRaw8(stream, placed))
        return false;
    s_respawnTimer = respawn;
    s_eggTimer = egg;
    s_placed = placed != 0;
    return true;
}

vec2i LittleDragon::InitialCell(int32_t i, int32_t n, int32_t width, int32_t left, int32_t right, int32_t row)
{
    // The row's formula, width / n - width - left + right; a spacing below 1 counts as 1, and the
    // cells stay within the land range.
    const int64_t spacing = std::max<int64_t>(1, static_cast<int64_t>(width / n) - width - left + right);
    // With width 200, 4 dragons and land from 10 to 190 the spacing is 50 - 200 - 10 + 190 = 30,
    // giving columns 13, 43, 73 and 103. With land only to 60 the sum is -100, so the spacing
    // becomes 1 and the columns are 13 to 16. The caller must pass n above 0, since the width is
    // divided by it.
    const int64_t column = static_cast<int64_t>(left) + 3 + static_cast<int64_t>(i) * spacing;
    const int64_t lowest = left;
    // std::clamp needs its lower bound not to exceed the upper one, so a right end left of the
    // left end collapses the range to the left column.
    const int64_t highest = std::max(left, right);
    return vec2i(static_cast<int32_t>(std::clamp(column, lowest, highest)), row);
}

void LittleDragon::PlaceInitialDragons()
{
    if (s_placed)
        return;
    // The flag is set before the checks below, so a founding that stops early is not tried again
    // until a reset or a load clears it. It also lets UpdatePopulation start, which refounds an
    // empty population by itself.
    s_placed = true;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!monsters || !world || NetworkHelper::IsRemoteClient())
        return;
    const int32_t n = DragonLimit();
    const int32_t row = world->GetHeight() - kRowAboveBottom;
    std::vector<Creature*> alive;
    monsters->CollectCreaturesOfType(kTypeLittleDragon, alive);
    // A limit of 0 places nothing (and divides by nothing).
    if (!alive.empty() || n <= 0)
        return;
    const auto [left, right] = DragonRowRange(row);
    for (int32_t i = 0; i < n; ++i)
        monsters->CreateCreature(String(kKind), InitialCell(i, n, world->GetWidth(), left, right, row), true, nullptr);
}

void LittleDragon::SpawnOne()
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!monsters || !world)
        return;
    const int32_t row = world->GetHeight() - kRowAboveBottom;
    const auto [left, right] = DragonRowRange(row);
    for (int32_t draw = 0; draw < kSpawnDraws; ++draw)
    {
        // The row is fixed and just the column is drawn. If all the draws are visible no dragon
        // appears, and the next expiry of a timer in UpdatePopulation tries again.
        const vec2i cell(Random::Range(left, right), row);
        if (IsDragonCellOnScreen(cell))
            continue;
        monsters->CreateCreature(String(kKind), cell, true, nullptr);
        return;
    }
}

void LittleDragon::GrowDragons(std::vector<LittleDragon*>& sorted, float dt)
{
    // Weakest first, equal ones in their order. A few dragons are sorted in place (the stable sort
    // takes a buffer from the heap), to the same order.
    if (sorted.size() <= kInPlaceSortLimit)
        for (size_t i = 1; i < sorted.size(); ++i)
        {
            LittleDragon* const moved = sorted[i];
            size_t j = i;
            // CompareHealth is a strict less-than, so the shift stops at an equal neighbour and
            // keeps the order stable. Health 30, 10, 20 becomes 10, 30, 20 and then 10, 20, 30.
            for (; j > 0 && CompareHealth(moved, sorted[j - 1]); --j)
                sorted[j] = sorted[j - 1];
            sorted[j] = moved;
        }
    else
        std::stable_sort(sorted.begin(), sorted.end(), &CompareHealth);
    // A rise ratio of 0 or below would make the growth infinite: it counts as the start value.
    const float ratio = s_riseRatio > 0.0f ? s_riseRatio : kDefaultRiseRatio;
    // With dt 0.3 and a ratio of 3, three dragons gain 0.3, 0.1 and 0.2. An age may pass the rise
    // time by part of a step; the next call sets it back to exactly the rise time.
    for (size_t i = 0; i < sorted.size(); ++i)
    {
        LittleDragon* dragon = sorted[i];
        if (dragon->m_age < dragon->m_riseTime)
            dragon->m_age += i == 0 ? dt : dt / ratio * static_cast<float>(i);
        else
            dragon->m_age = dragon->m_riseTime;
    }
}

void LittleDragon::LayEgg()
{
    IGameWorld* world = IGameWorld::OfMutable(CurrentWorld);
    // Eggs already in the world are held to the same limit as the dragons, but counted apart from
    // them.
    if (!world || static_cast<int32_t>(world->CollectItemEntities(Prop_dragon_egg).size()) >= DragonLimit())
        return;
    const int32_t row = world->GetHeight() - kRowAboveBottom;
    const auto [left, right] = DragonRowRange(row);
    for (int32_t draw = 0; draw < kEggDraws; ++draw)
    {
        const int32_t column = Random::Range(left, right);
        // A column is taken if it lies inside the world and its front block index is -1. When
        // every draw fails no egg is laid until the egg timer runs out again.
        if (!world->IsInside(column, row) || world->GetFrontBlockIndex(column, row) != -1)
            continue;
        DragonEgg::LayAt(*CurrentWorld, vec2i(column, row));
        return;
    }
}

void LittleDragon::UpdatePopulation(float dt)
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    // Both timers stand still while any of these conditions holds, and go on from the same values
    // afterwards.
    if (!s_placed || !monsters || NetworkHelper::IsRemoteClient() || !IsDragonKindEnabled())
        return;
    // 1. Growth, the weakest first.
    s_dragonsFound.clear();
    monsters->CollectCreaturesOfType(kTypeLittleDragon, s_dragonsFound);
    s_dragonsSorted.clear();
    // The cast drops any creature that carries the type number without being a LittleDragon.
    for (Creature* creature : s_dragonsFound)
        if (auto* dragon = dynamic_cast<LittleDragon*>(creature))
            s_dragonsSorted.push_back(dragon);
    GrowDragons(s_dragonsSorted, dt);
    // 2. Refounding.
    if (s_respawnTimer <= 0.0f)
    {
        // The timer is tested before it is lowered, so the check runs in the update after the one
        // that brought it to 0 or below. It restarts even when dragons are alive.
        s_respawnTimer = kRespawnPeriod;
        if (CountDragons() <= 0)
        {
            // Returning here skips the egg step, so the egg timer does not run down in this
            // update.
            SpawnOne();
            return;
        }
    }
    else
        s_respawnTimer -= dt;
    // 3. Eggs.
    s_eggTimer -= dt;
    if (s_eggTimer > 0.0f)
        return;
    s_eggTimer = s_eggSpawnTime;
    if (CountDragons() > 0)
        LayEgg();
    else
    {
        // With no dragon alive there is nothing to lay an egg, so this step refounds as well and
        // waits the fixed 10 seconds instead of the egg spawn time.
        s_eggTimer = kEmptyEggWait;
        SpawnOne();
    }
}
