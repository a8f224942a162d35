// The frost folk's spawn logic: the camp's placement and population, the dawn hunt, the end of the
// hostility, the camp's destruction and the folk's saved state in the creature block.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Frostling.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/world/WorldDayNight.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

namespace
{
[[maybe_unused]] const bool s_frostlingSpawnReader =
    (MonstersManager::RegisterSpawnReader(Frostling::kKind, &Frostling::LoadSpawnParams), true);
// After the beetles' hook (70) in the spawning group.
[[maybe_unused]] const bool s_frostlingSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 80, &Frostling::UpdateSpawning), true);
// Files of version 134 and older have no folk state; the hook itself skips the project's own
// files written before the species.
[[maybe_unused]] const bool s_frostlingSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateFrostling,
                                         SaveVersion::kFrostlingSpawnStateBegin - 1, &Frostling::SaveSpawnState,
                                         &Frostling::LoadSpawnState),
     true);

// The line told when no camp site was found: the goblin raids' own line, which the folk share.
constexpr const char* kNoSiteLine = GoblinCommander::kNoSiteLine;
constexpr int32_t kNoSiteCategory = 8;
// The live frostlings of a check, kept so that steady frames allocate nothing.
std::vector<Creature*> s_folkScan;
// The recipe book's goods a destroyed camp may give up, and how many it gives at most.
std::vector<int32_t> s_campLoot;
constexpr int32_t kCampLootLimit = 5;

int32_t FolkRoundDays(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

// The camp entity of the template at the cell; false when none could be made.
bool MakeCamp(const vec2i& cell)
{
    IGameWorld* world = IGameWorld::OfMutable(CurrentWorld);
    Item* item = world ? world->FindItem(HashString(Frostling::kCampTemplate)) : nullptr;
    if (!item)
        return false;
    return world->CreateItemEntity(item, CellPos{cell.x, cell.y}, nullptr, -1) != nullptr;
}

void CollectFolk()
{
    s_folkScan.clear();
    if (const MonstersManager* creatures = MonstersManager::InstanceIfExists())
        creatures->CollectCreaturesOfType(Frostling::kTypeFrostling, s_folkScan);
}
} // namespace

void Frostling::ResetFolk() { s_folk = FrostlingFolk(); }

void Frostling::MakeFolkHostile()
{
    s_folk.hostile = true;
    s_folk.hostilityTimer = s_folk.hostilityTime;
}

int32_t Frostling::WantedPopulation(int32_t livingDwarves, int32_t spawnPercent)
{
    const int64_t wanted = static_cast<int64_t>(livingDwarves) * spawnPercent / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(wanted, 4, INT32_MAX));
}

void Frostling::LoadSpawnParams(const TiXmlElement* element)
{
    if (element)
    {
        s_folk.spawnPercent = static_cast<int32_t>(XmlParam::ReadFloat(element, "params/spawn_count", 0.0f));
        s_folk.campDistance = XmlParam::ReadInt(element, "params/distance", 20);
        const vec2f days = XmlParam::ReadVec2(element, "params/respawn_time", vec2f(2.0f, 3.0f));
        s_folk.respawnDaysMin = FolkRoundDays(days.x);
        s_folk.respawnDaysMax = FolkRoundDays(days.y);
        s_folk.hostilityTime = XmlParam::ReadFloat(element, "params/hostility_time", 300.0f);
        s_folk.spawnTime = static_cast<float>(XmlParam::ReadInt(element, "params/spawn_time", 300));
    }
    s_folk.reserved = 0;
    s_folk.campCountdown = 0.0f;
    s_folk.campCell = vec2i(0, 0);
}

// ---- The saved state ----

bool Frostling::SaveSpawnState(IByteStream& stream)
{
    bool ok = FileUtils::WriteRaw8(stream, s_folk.reserved);
    ok = FileUtils::WriteFloat32(stream, s_folk.campCountdown) && ok;
    ok = FileUtils::WriteInt(stream, s_folk.campCell.x) && ok;
    ok = FileUtils::WriteInt(stream, s_folk.campCell.y) && ok;
    ok = FileUtils::WriteRaw8(stream, s_folk.hostile ? 1 : 0) && ok;
    ok = FileUtils::WriteFloat32(stream, s_folk.hostilityTimer) && ok;
    ok = FileUtils::WriteRaw8(stream, s_folk.dwarfKilled ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(s_folk.campStock.size())) && ok;
    for (int32_t resource : s_folk.campStock)
        ok = FileUtils::WriteString(stream, std::string(VoduvResource::GetNameTextAt(resource).c_str())) && ok;
    return ok;
}

bool Frostling::LoadSpawnState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The project's own files written before the species hold no state: the folk keeps its fresh
    // state.
    if (version >= SaveVersion::kFrostlingSpawnStateMissing && version < SaveVersion::kFrostlingSpawnState)
        return true;
    uint8_t reserved = 0;
    float countdown = 0.0f;
    vec2i camp(0, 0);
    uint8_t hostile = 0;
    if (!FileUtils::ReadRaw8(stream, reserved) || !FileUtils::ReadFloat32(stream, countdown) ||
        !FileUtils::ReadInt(stream, camp.x) || !FileUtils::ReadInt(stream, camp.y) ||
        !FileUtils::ReadRaw8(stream, hostile))
        return false;
    s_folk.reserved = reserved;
    s_folk.campCountdown = countdown;
    s_folk.campCell = camp;
    s_folk.hostile = hostile != 0;
    if (version >= SaveVersion::kFrostlingHostilityTimer && !FileUtils::ReadFloat32(stream, s_folk.hostilityTimer))
        return false;
    uint8_t killed = 0;
    if (version >= SaveVersion::kFrostlingDwarfKilled)
    {
        if (!FileUtils::ReadRaw8(stream, killed))
            return false;
        s_folk.dwarfKilled = killed != 0;
    }
    int32_t count = 0;
    s_folk.campStock.clear();
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
        return false;
    if (!ReadResourceList(stream, count, s_folk.campStock))
        return false;
    // The camp never holds more than its stock limit.
    if (s_folk.campStock.size() > kCampStockLimit)
        s_folk.campStock.resize(kCampStockLimit);
    return true;
}

// ---- The frame ----

void Frostling::UpdateSpawning(float dt)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures || !creatures->IsCreatureEnabled(HashString(kKind)))
        return;
    s_folk.campCountdown -= dt;
    if (s_folk.campCell == vec2i(0, 0))
    {
        if (s_folk.campCountdown <= 0.0f)
        {
            PlaceCampAndSpawn();
            s_folk.respawnTimer = s_folk.spawnTime;
            // A placement that found no site is tried again once the countdown has run once more.
            if (s_folk.campCell == vec2i(0, 0))
                s_folk.campCountdown = s_folk.spawnTime;
        }
    }
    else
    {
        s_folk.respawnTimer -= dt;
        if (s_folk.respawnTimer <= 0.0f)
        {
            s_folk.respawnTimer = s_folk.spawnTime;
            CollectFolk();
            if (static_cast<int32_t>(s_folkScan.size()) <
                WantedPopulation(Monster::CountLivingDwarves(), s_folk.spawnPercent))
            {
                bool guardLives = false;
                for (Creature* creature : s_folkScan)
                    if (const auto* frostling = dynamic_cast<const Frostling*>(creature))
                        guardLives = guardLives || !frostling->IsHuntingEnabled();
                creatures->CreateCreature(String(guardLives ? kKind : kKnightKind), s_folk.campCell, true, nullptr);
            }
            s_folkScan.clear();
        }
    }

    // The dawn hunt: once a day, in the first second of the day phase, two hunters at most.
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (world && world->GetDayPhase() != WorldDayNight::kPhaseDay)
        s_folk.dawnHuntSent = false;
    else if (world && !s_folk.dawnHuntSent && FrostlingWorld::PhaseSeconds() < 1.0f)
    {
        s_folk.dawnHuntSent = true;
        CollectFolk();
        int32_t sent = 0;
        for (Creature* creature : s_folkScan)
        {
            auto* frostling = dynamic_cast<Frostling*>(creature);
            if (sent >= 2)
                break;
            if (!frostling || !frostling->IsHuntingEnabled())
                continue;
            frostling->Hunt(true);
            ++sent;
        }
        s_folkScan.clear();
    }

    if (s_folk.hostile)
    {
        s_folk.hostilityTimer -= dt;
        if (s_folk.hostilityTimer <= 0.0f)
            s_folk.hostile = false;
    }
}

void Frostling::PlaceCampAndSpawn()
{
    const std::vector<std::vector<vec2i>> sites = GoblinCommander::FindCampSites(s_folk.campDistance);
    if (!sites.empty())
    {
        // Only a site of three cells takes the camp; one is sure to be drawn when any exists.
        const bool anyFits = std::any_of(sites.begin(), sites.end(), [](const std::vector<vec2i>& site) {
            return site.size() == static_cast<size_t>(GoblinCommander::kSiteWidth);
        });
        while (anyFits)
        {
            const std::vector<vec2i>& site = sites[static_cast<size_t>(std::rand()) % sites.size()];
            if (site.size() != static_cast<size_t>(GoblinCommander::kSiteWidth))
                continue;
            if (MakeCamp(site[1]))
                s_folk.campCell = site[1];
            break;
        }
    }
    else
    {
        DwarfNotices::AddMessage(String(kNoSiteLine), -1, kNoSiteCategory);
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        if (world)
        {
            const int32_t side = Random::Int(2) * 2 - 1;
            const int32_t start = world->GetStartCell().x;
            const int32_t distance = GoblinCommander::GetCampDistance();
            const vec2i cell = side < 0 ? GoblinCommander::TerraformCampSite(start + distance, world->GetWidth() - 1)
                                        : GoblinCommander::TerraformCampSite(start - distance, 0);
            if (cell != vec2i(0, 0) && MakeCamp(cell))
                s_folk.campCell = cell;
        }
    }
    // No population without a camp.
    if (s_folk.campCell == vec2i(0, 0))
        return;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return;
    const int32_t wanted = WantedPopulation(Monster::CountLivingDwarves(), s_folk.spawnPercent);
    for (int32_t i = 0; i < wanted; ++i)
        creatures->CreateCreature(String(kKind), s_folk.campCell, true, nullptr);
    creatures->CreateCreature(String(kKnightKind), s_folk.campCell, true, nullptr);
}

void Frostling::OnCampDestroyed(const vec2i& cell, bool replica)
{
    if (!replica && FrostlingWorld::Get().dropAtCell)
    {
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        const int32_t wood = world ? world->FindResourceIndex(HashString("wood")) : -1;
        if (wood >= 0)
            FrostlingWorld::Get().dropAtCell(cell, wood);
        const int64_t limit = std::min<int64_t>(static_cast<int64_t>(s_folk.campStock.size()),
                                                5 * static_cast<int64_t>(FrostlingWorld::ColonyLevel()));
        for (int64_t i = 0; i < limit; ++i)
            FrostlingWorld::Get().dropAtCell(cell, s_folk.campStock[static_cast<size_t>(i)]);
        // What fell is no longer the camp's: a later camp never gives it up again.
        s_folk.campStock.erase(s_folk.campStock.begin(), s_folk.campStock.begin() + limit);
        // Up to five goods of the recipe book; one that is not for the shop ends them.
        Reciper::CollectLootItems(s_campLoot);
        int32_t handedOut = 0;
        while (!s_campLoot.empty() && handedOut < kCampLootLimit)
        {
            const auto pick = static_cast<size_t>(Random::Int(static_cast<int32_t>(s_campLoot.size())));
            const int32_t resource = s_campLoot[pick];
            s_campLoot.erase(s_campLoot.begin() + static_cast<std::ptrdiff_t>(pick));
            if (VoduvResource::HasProperty(resource, Prop_no_shop))
                break;
            FrostlingWorld::Get().dropAtCell(cell, resource);
            ++handedOut;
        }
        s_campLoot.clear();
    }
    s_folk.campCell = vec2i(0, 0);
    const Config* config = Config::Instance();
    const float day = config->daytime + config->nighttime + 2.0f * config->risefalltime;
    s_folk.campCountdown = day * static_cast<float>(Random::Range(s_folk.respawnDaysMin, s_folk.respawnDaysMax));
}
