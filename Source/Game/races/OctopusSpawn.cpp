// The octopuses' spawn hooks: the spawn element's width per octopus, the saved spawn timer, and
// every 180 s one new octopus while their number is below the world's width over that value,
// hatched from a nest with eggs when there is one, else at a random free cell of the sky band.
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Octopus.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "core/XmlParam.h"
#include "framework/engLog.h"

#include <string>
#include <vector>

namespace
{
[[maybe_unused]] const bool s_octopusSpawnReader =
    (MonstersManager::RegisterSpawnReader(Octopus::kKind, &Octopus::LoadSpawnParams), true);
[[maybe_unused]] const bool s_octopusSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 77, &Octopus::UpdateSpawns), true);
[[maybe_unused]] const bool s_octopusSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateOctopus, SaveVersion::kOctopusSpawnStateFrom - 1,
                                         &Octopus::SaveSpawnState, &Octopus::LoadSpawnState),
     true);
[[maybe_unused]] const bool s_octopusReset = (MonstersManager::RegisterNewGameReset(&Octopus::ResetSpawner), true);

// The nests of the world whose eggs have grown.
std::vector<IEnemyBase*> NestsWithEggs()
{
    std::vector<IEnemyBase*> nests;
    std::vector<IEnemyBase*> withEggs;
    if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->CollectOfType(Octopus::kNestType, nests);
    const String query("eggs_exist");
    for (IEnemyBase* nest : nests)
        if (auto* exchange = dynamic_cast<MsgExchange*>(nest); exchange && nest->IsAlive())
            if (exchange->Query(query).AsBool(false))
                withEggs.push_back(nest);
    return withEggs;
}
} // namespace

void Octopus::LoadSpawnParams(const TiXmlElement* spawn)
{
    if (spawn)
    {
        s_widthForOne = XmlParam::ReadInt(spawn, "params/width_for_one", kDefaultWidthForOne);
        s_configured = true;
    }
    s_spawnTimer = kSpawnPeriod;
}

bool Octopus::SaveSpawnState(IByteStream& stream) { return FileUtils::WriteFloat32(stream, s_spawnTimer); }

bool Octopus::LoadSpawnState(IByteStream& stream)
{
    // The project's own files written before the octopuses hold nothing here: the timer stays.
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kOctopusSpawnStateMissing && version < SaveVersion::kOctopusSpawnState)
        return true;
    float timer = 0.0f;
    if (!FileUtils::ReadFloat32(stream, timer))
        return false;
    s_spawnTimer = timer;
    return true;
}

void Octopus::UpdateSpawns(float dt)
{
    // Only a world whose fauna config has the "octopus" spawn element grows octopuses: elsewhere the
    // hook neither counts down nor draws, so such worlds play as before.
    if (!s_configured)
        return;
    s_spawnTimer -= dt;
    if (s_spawnTimer > 0.0f)
        return;
    s_spawnTimer = kSpawnPeriod;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (NetworkHelper::IsRemoteClient() || !monsters || !monsters->IsCreatureEnabled(HashString(kKind)))
        return;
    World* grid = CurrentWorld;
    const IGameWorld* world = IGameWorld::Of(grid);
    if (!world)
        return;
    // The data must give a positive width: a width of 0 or below would divide by zero.
    if (s_widthForOne <= 0)
    {
        if (!s_badWidthLogged)
        {
            s_badWidthLogged = true;
            engLog::Instance()->Write(engLogMessage(engLogWarning, "octopus spawn: \"params/width_for_one\" is " +
                                                                       std::to_string(s_widthForOne) +
                                                                       "; it must be above 0, no octopus is placed"));
        }
        return;
    }
    const int32_t limit = world->GetWidth() / s_widthForOne;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    const int32_t count = enemies ? enemies->CountAlive(kTypeCode) : monsters->CountCreaturesOfType(kTypeCode);
    if (count >= limit)
        return;
    const std::vector<IEnemyBase*> nests = NestsWithEggs();
    if (!nests.empty())
    {
        IEnemyBase* nest = nests[static_cast<size_t>(Random::Int(static_cast<int>(nests.size())))];
        if (auto* exchange = dynamic_cast<MsgExchange*>(nest))
            exchange->OnMessage(String("eggs_exist"), SimpleVariant(false));
        monsters->CreateCreature(String(kKind), nest->GetCell(), true, nullptr);
        return;
    }
    const int32_t lowest = world->GetHorizonRow() - kSkyMargin;
    for (int32_t pick = 0; pick < kRandomPicks; ++pick)
    {
        const int32_t y = Random::Range(5, lowest);
        const auto [left, right] = GroundShaping::LandRowRange(*grid, y);
        const int32_t x = Random::Range(left, right);
        if (!world->IsInside(x, y) || world->GetFrontBlockIndex(x, y) != -1)
            continue;
        monsters->CreateCreature(String(kKind), vec2i(x, y), true, nullptr);
        return;
    }
}
