// The cave goblin villages: the candidate areas, the village list, spawning and the saved state.
#include "Source/Game/races/CaveGoblinVillages.h"

#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/buildings/LevelPortal.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MLight.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CaveGoblin.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Turns cave areas into goblin villages and keeps the villages populated. The static registrations
// below connect it to the creature registry and the light spell, so nothing here needs an explicit
// start call. LoadParams only raises a flag; the next Update on the host builds the candidate
// list, then scans, prunes and fills the villages and turns candidates into new ones.
// BuildVillagesNear is the second way from candidate to village, and both take the candidate off
// the shared list before building. Candidates are indices into the world's area vector, so they
// mean something only together with that world.
[[maybe_unused]] const bool s_villagesReader =
    (MonstersManager::RegisterSpawnReader(CaveGoblinVillages::kKind, &CaveGoblinVillages::LoadParams), true);
// The frame hook, at its place among the species' hooks (after the black fluffy, slug and zombie).
[[maybe_unused]] const bool s_villagesHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 40, &CaveGoblinVillages::Update), true);
// The light spell builds the villages of the candidate areas near its light.
[[maybe_unused]] const bool s_villagesByLight = (MLight::SetSettlementWaker([](World& world, const CellPos& cell) {
                                                     (void)world;
                                                     CaveGoblinVillages::BuildVillagesNear(vec2i(cell.x, cell.y));
                                                 }),
                                                 true);
// Files of the version that gave boxes their corners and older hold no village state.
[[maybe_unused]] const bool s_villagesState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateCaveGoblin, SaveVersion::kBackgroundCells,
                                         &CaveGoblinVillages::SaveState, &CaveGoblinVillages::LoadState),
     true);

constexpr int32_t kDwarfTypes[] = {1, 0x8C22, 41};
// The objects of the creature layers near a candidate area, kept so that steady frames allocate
// nothing.
constexpr uint32_t kCreatureLayers = 32;
QuadTrees::QuadTree::PointList s_nearArea;

// Rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. The floor matters for
// negative positions, since a bare cast cuts toward zero and would turn -2.7 + 0.5 = -2.2 into -2
// instead of -3.
vec2i RoundedCell(const vec2f& at)
{
    return vec2i(static_cast<int32_t>(std::floor(at.x + 0.5f)), static_cast<int32_t>(std::floor(at.y + 0.5f)));
}

bool IsBiomeLevel()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && level->Has("params/isBiome");
}
} // namespace

// The pointer leads into s_villages itself, so it is good only until a village is appended or
// erased. Use it at once and keep the id, not the pointer.
CaveGoblinVillage* CaveGoblinVillages::FindVillage(uint64_t villageId)
{
    for (CaveGoblinVillage& village : s_villages)
        if (village.id == villageId)
            return &village;
    return nullptr;
}

CaveGoblinVillage* CaveGoblinVillages::FindByMainBuilding(uint64_t buildingId)
{
    for (CaveGoblinVillage& village : s_villages)
        if (village.mainBuildingId == buildingId)
            return &village;
    return nullptr;
}

// Folds 64 random draws into one number by multiplying by 33 and adding, with unsigned
// wrap-around. Each draw is taken as a signed byte, so values above 127 subtract: a first draw of
// 200 counts as -56 and gives 5381 * 33 - 56 = 177517.
uint64_t CaveGoblinVillages::MakeVillageId()
{
    uint64_t id = 5381;
    for (int i = 0; i < 64; ++i)
    {
        const auto c = static_cast<int8_t>(static_cast<uint8_t>(Random::Range(1, 255)));
        id = id * 33u + static_cast<uint64_t>(static_cast<int64_t>(c));
    }
    return id;
}

void CaveGoblinVillages::Reset()
{
    s_needsInit = false;
    s_candidates.clear();
    s_villages.clear();
    s_spawnCaveArea = 0;
    s_spawnRadius = 0;
    s_checkPopRadius = 0;
    s_candidateTimer = 0.0f;
    s_spawnTimer = 0.0f;
}

// Building the list is left to the next Update, which sees s_needsInit. That rebuild also empties
// the village list. A null element leaves the earlier settings and the flag as they were.
void CaveGoblinVillages::LoadParams(const TiXmlElement* element)
{
    if (!element)
        return;
    s_spawnCaveArea = XmlParam::ReadInt(element, "params/spawn_cave_area", 0);
    s_spawnRadius = XmlParam::ReadInt(element, "params/spawn_radius", 0);
    s_checkPopRadius = XmlParam::ReadInt(element, "params/check_pop_radius", 0);
    s_candidateTimer = 0.0f;
    s_needsInit = true;
}

// A missing creature registry counts as disabled, so callers need no check of their own.
bool CaveGoblinVillages::IsKindEnabled()
{
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    return creatures && creatures->IsCreatureEnabled(HashString(kKind));
}

// ---- Candidates ----

void CaveGoblinVillages::BuildCandidates()
{
    // Both lists are emptied before the checks, so without a world or with the kind disabled no
    // old village or index is left behind.
    s_villages.clear();
    s_candidates.clear();
    World* world = CurrentWorld;
    if (!world || !IsKindEnabled())
        return;
    const LevelPortal* portal = LevelPortal::Find(world);
    const vec2i portalCell = portal ? vec2i(portal->GetCellPos().x, portal->GetCellPos().y) : vec2i(0, 0);
    std::vector<WorldArea>& areas = world->GetAreas();
    for (size_t i = 0; i < areas.size(); ++i)
    {
        WorldArea& area = areas[i];
        if (area.flag != 0)
            continue;
        if (portal)
        {
            const vec2f at = area.box.GetPosition();
            const float dx = at.x - static_cast<float>(portalCell.x);
            const float dy = at.y - static_cast<float>(portalCell.y);
            // The comparison is strict, so an area exactly at the limit stays: offsets of 9 and 12
            // give 81 + 144 = 225 and pass, while 9 and 11 give 202 and are skipped. Without a
            // portal there is no distance rule.
            if (dx * dx + dy * dy < static_cast<float>(kPortalDistanceSq))
                continue;
        }
        if (area.name == kBarracksArea || area.name == kFarmArea || area.name == kGraveArea)
            s_candidates.push_back(static_cast<int32_t>(i));
        else if (area.name.empty() && area.second >= s_spawnCaveArea)
        {
            // Naming the area marks it in the world as well. A later rebuild finds the name no
            // longer empty and does not take the same area again.
            area.name = String(kKind);
            s_candidates.push_back(static_cast<int32_t>(i));
        }
    }
}

bool CaveGoblinVillages::IsDwarfNear(const vec2i& cell)
{
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return false;
    s_nearArea.clear();
    tree->QueryCellRadius(cell, static_cast<float>(s_spawnRadius), s_nearArea, kCreatureLayers);
    for (QuadTrees::IQuadTreePoint* point : s_nearArea)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        const IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (object)
            return object->IsAnyTypeInRange(std::begin(kDwarfTypes), std::end(kDwarfTypes));
    }
    return false;
}

void CaveGoblinVillages::BuildVillagesNear(const vec2i& cell)
{
    World* world = CurrentWorld;
    if (NetworkHelper::IsRemoteClient() || !world || !IsKindEnabled())
        return;
    // The squares are computed in 64 bits so that large cell distances cannot overflow. The edge
    // belongs to the circle: with a radius of 10, offsets of 6 and 8 give 100 and the area is
    // built.
    const int64_t radiusSq = static_cast<int64_t>(s_spawnRadius) * s_spawnRadius;
    std::vector<WorldArea>& areas = world->GetAreas();
    for (size_t i = 0; i < s_candidates.size();)
    {
        const auto index = static_cast<size_t>(s_candidates[i]);
        // An index beyond the area vector is passed over but stays on the list.
        if (index >= areas.size())
        {
            ++i;
            continue;
        }
        const vec2i at = RoundedCell(areas[index].box.GetPosition());
        const int64_t dx = static_cast<int64_t>(at.x) - cell.x;
        const int64_t dy = static_cast<int64_t>(at.y) - cell.y;
        if (dx * dx + dy * dy > radiusSq)
        {
            ++i;
            continue;
        }
        // BuildVillage gets a copy, so its argument stays valid even if the area vector changes
        // during the build. The candidate is erased first, which prevents a second village from
        // the same entry, and i is not advanced because the next candidate has moved into its
        // place.
        const WorldArea copy = areas[index];
        s_candidates.erase(s_candidates.begin() + static_cast<std::ptrdiff_t>(i));
        BuildVillage(copy);
    }
}

// ---- The frame ----

void CaveGoblinVillages::Update(float dt)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    if (s_needsInit)
    {
        s_needsInit = false;
        BuildCandidates();
        if (!IsKindEnabled())
            return;
    }
    // The villages run every host frame, ahead of the timer check that limits the candidate
    // search. LoadParams sets that timer to zero, so the first search comes in the first frame
    // with a positive dt instead of half a second later.
    UpdateVillages(dt);
    s_candidateTimer -= dt;
    if (s_candidateTimer > 0.0f)
        return;
    s_candidateTimer = kCandidatePeriod;
    World* world = CurrentWorld;
    if (!world || !IsKindEnabled())
        return;
    std::vector<WorldArea>& areas = world->GetAreas();
    for (size_t i = 0; i < s_candidates.size();)
    {
        const auto index = static_cast<size_t>(s_candidates[i]);
        if (index >= areas.size() || !IsDwarfNear(RoundedCell(areas[index].box.GetPosition())))
        {
            ++i;
            continue;
        }
        const WorldArea copy = areas[index];
        s_candidates.erase(s_candidates.begin() + static_cast<std::ptrdiff_t>(i));
        BuildVillage(copy);
    }
}

void CaveGoblinVillages::UpdateVillages(float dt)
{
    // Outside biome levels the cap follows the colony: level 3 gives 6. A missing level
    // configuration counts as no biome.
    const int32_t cap = IsBiomeLevel() ? CaveGoblinVillage::kBiomeCap : 2 * IHouseHost::ColonyLevel();
    for (CaveGoblinVillage& village : s_villages)
        village.Scan(dt, s_checkPopRadius, cap);
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    // Removal comes before spawning, so a village whose main building is dead or not found gets no
    // more goblins in this pass. Without an enemy manager no building can be found and the list
    // empties.
    std::erase_if(s_villages, [enemies](const CaveGoblinVillage& village) {
        const IEnemyBase* building = enemies ? enemies->FindByIdRef(village.mainBuildingId) : nullptr;
        return !building || !building->IsAlive();
    });
    s_spawnTimer -= dt;
    if (s_spawnTimer > 0.0f)
        return;
    // The timer is set afresh, not added to, so a long frame gives one spawning round and no burst
    // of missed ones.
    s_spawnTimer = kSpawnPeriod;
    for (CaveGoblinVillage& village : s_villages)
    {
        if (village.count >= village.limit)
            continue;
        if (village.firstFill)
        {
            village.firstFill = false;
            // The number is taken once, before SpawnGoblin raises village.count: limit 6 with 2
            // present makes 4 attempts. A failed spawn still uses up its attempt, so the loop
            // always ends.
            for (int32_t i = village.limit - village.count; i > 0; --i)
                SpawnGoblin(village);
            continue;
        }
        // This timer runs only while the village is below its limit, in steps of one round. The
        // test is strict, so from 10 it goes to 5, 0 and -5, and the goblin comes in the third
        // round.
        village.spawnTimer -= kSpawnPeriod;
        if (village.spawnTimer < 0.0f)
        {
            village.spawnTimer = CaveGoblinVillage::kFirstSpawnSeconds;
            SpawnGoblin(village);
        }
    }
}

CaveGoblin* CaveGoblinVillages::SpawnGoblin(CaveGoblinVillage& village)
{
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return nullptr;
    // A warriorChance of 0.25 makes a warrior on a draw of 0.1 and a plain goblin on 0.6.
    const char* kind = village.warriorChance > Random::Float() ? kWarriorKind : kKind;
    auto* goblin = dynamic_cast<CaveGoblin*>(
        creatures->CreateCreature(String(kind), vec2i(village.centre.x - 1, village.centre.y), true, nullptr));
    if (!goblin)
        return nullptr;
    // The link goes both ways: the goblin carries the village id and the village lists the
    // goblin's network id. A failed creation returns earlier and leaves count and list untouched.
    goblin->SetVillageId(village.id);
    ++village.count;
    village.goblins.push_back(goblin->GetNetworkId());
    return goblin;
}

// ---- The saved state ----

bool CaveGoblinVillages::SaveState(IByteStream& stream)
{
    // The order of the writes is the file layout that LoadState reads back. Each write stands
    // before "&& ok", so it is still attempted after an earlier one has failed.
    bool ok = FileUtils::WriteRaw8(stream, s_needsInit ? 1 : 0);
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(s_candidates.size())) && ok;
    for (int32_t candidate : s_candidates)
        ok = FileUtils::WriteInt(stream, candidate) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(s_villages.size())) && ok;
    for (const CaveGoblinVillage& village : s_villages)
        ok = village.Save(stream) && ok;
    return ok;
}

bool CaveGoblinVillages::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the villages hold no state: the fresh one stays.
    if (version >= SaveVersion::kCaveGoblinStateMissing && version < SaveVersion::kCaveGoblinSpawnState)
        return true;
    uint8_t needsInit = 0;
    int32_t count = 0;
    if (!FileUtils::ReadRaw8(stream, needsInit) || !FileUtils::ReadInt(stream, count) ||
        !FileUtils::CountFits(stream, count, 4))
        return false;
    // Filled aside and moved in only when complete, so a failure up to here leaves the current
    // flag, candidates and villages unchanged.
    std::vector<int32_t> candidates(static_cast<size_t>(count));
    for (int32_t& candidate : candidates)
        if (!FileUtils::ReadInt(stream, candidate))
            return false;
    // If the saved flag is set, the next host Update rebuilds the candidates and clears the
    // villages read below.
    s_needsInit = needsInit != 0;
    s_candidates = std::move(candidates);
    s_villages.clear();
    if (!FileUtils::ReadInt(stream, count) ||
        !FileUtils::CountFits(stream, count, CaveGoblinVillage::MinimumBytes(version)))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        CaveGoblinVillage village;
        if (!village.Load(stream, version))
            return false;
        s_villages.push_back(std::move(village));
    }
    return true;
}

// ---- The buildings' drops ----

size_t CaveGoblinVillages::CountDrops()
{
    const World* world = CurrentWorld;
    return world ? world->GetDroppedEntities().size() : 0;
}

// Works as a pair with CountDrops: take the count, let things drop, then pass the count here. It
// relies on new drops being added at the end of the world's list.
void CaveGoblinVillages::KeepDropsFrom(size_t before)
{
    const World* world = CurrentWorld;
    if (!world)
        return;
    const std::vector<Ref<DynamicEntity>>& drops = world->GetDroppedEntities();
    for (size_t i = before; i < drops.size(); ++i)
        if (drops[i])
        {
            drops[i]->SetOwner(-1);
            drops[i]->SetOwnerOnlyTime(0.0f);
        }
}

void CaveGoblinVillages::DropStore(const CaveGoblinVillage& village)
{
    World* world = CurrentWorld;
    if (!world || !world->IsInside(village.centre.x, village.centre.y))
        return;
    // Counted once before the loop, so a single KeepDropsFrom call covers the drops of all stored
    // resources.
    const size_t before = CountDrops();
    std::vector<DynamicEntity*> dropped;
    for (int32_t resource : village.store)
    {
        if (!world->GetResource(resource))
            continue;
        dropped.clear();
        world->DropResourceAtCell(dropped, village.centre.x, village.centre.y, resource);
    }
    KeepDropsFrom(before);
}

// Text after the digits is ignored, so "3x" gives 3, while "x", a negative number or one above
// 1000000 gives 0. The upper bound also keeps the cast to 32 bits exact.
int32_t CaveGoblinVillages::SkinsCount(const Item& item)
{
    const std::string text = item.GetParam(HashString("skins_count")).c_str();
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || end == text.c_str() || value < 0 || value > 1000000)
        return 0;
    return static_cast<int32_t>(value);
}
