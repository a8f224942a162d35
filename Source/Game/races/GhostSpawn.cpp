// The ghosts' spawner: armed in the first second of each night, disarmed in the second half of
// dawn; while armed, each time its timer runs out one ghost comes at the top of the world unless
// there are already more ghosts than homes. Its state is saved in the creature block.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Ghost.h"
#include "Source/Game/races/GroundShaping.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/SaveVersion.h"

namespace
{
[[maybe_unused]] const bool s_ghostSpawnReader =
    (MonstersManager::RegisterSpawnReader(Ghost::kKind, &Ghost::LoadSpawnParams), true);
// Among the night species, after the skeletons.
[[maybe_unused]] const bool s_ghostSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 36, &Ghost::UpdateSpawns), true);
[[maybe_unused]] const bool s_ghostSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateGhost, 0, &Ghost::SaveSpawnState,
                                         &Ghost::LoadSpawnState),
     true);

float GhostPhaseTime() { return CurrentWorld ? GroundShaping::TimeInDayPhase(*CurrentWorld) : 0.0f; }

int32_t CountGhostHomes(const IGameWorld& world)
{
    const HashString home(Ghost::kHomeTemplate);
    int32_t count = 0;
    for (const Ref<ItemEntity>& entity : world.GetItemEntities())
        if (entity && !entity->IsDestroyed() && entity->GetItem() && entity->GetItem()->name == home)
            ++count;
    return count;
}

float DrawGhostSpawnTime()
{
    const auto& [low, high] = Ghost::GetSpawnTimeRange();
    return static_cast<float>(Random::Range(low, high));
}
} // namespace

void Ghost::ResetSpawner()
{
    s_active = false;
    s_timer = 0.0f;
    s_spawnTime = {0, 0};
}

void Ghost::LoadSpawnParams(const TiXmlElement* spawn)
{
    s_spawnTime = ReadRange(spawn, "params/spawn_time");
    s_active = false;
    s_timer = 0.0f;
}

bool Ghost::SaveSpawnState(IByteStream& stream)
{
    bool ok = FileUtils::WriteRaw8(stream, s_active ? 1 : 0);
    ok = FileUtils::WriteFloat32(stream, s_timer) && ok;
    ok = FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
    return ok;
}

bool Ghost::LoadSpawnState(IByteStream& stream)
{
    // The project's own files written before the ghosts hold no block: the spawner stays fresh.
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kGhostSpawnStateMissing && version < SaveVersion::kGhostSpawnState)
        return true;
    uint8_t active = 0;
    float timer = 0.0f;
    int32_t end = 0;
    if (!FileUtils::ReadRaw8(stream, active) || !FileUtils::ReadFloat32(stream, timer) ||
        !FileUtils::ReadInt(stream, end))
        return false;
    s_active = active != 0;
    s_timer = timer;
    return true;
}

void Ghost::UpdateSpawns(float dt)
{
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (NetworkHelper::IsRemoteClient() || !monsters || !monsters->IsCreatureEnabled(HashString(kKind)))
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world)
        return;
    const int32_t phase = world->GetDayPhase();
    if (phase == kPhaseNight)
    {
        const float inPhase = s_phaseTime ? s_phaseTime() : GhostPhaseTime();
        if (inPhase < 1.0f)
        {
            s_active = true;
            s_timer = DrawGhostSpawnTime();
        }
        if (s_active)
            s_timer -= dt;
    }
    else if (phase == kPhaseLateDawn)
    {
        s_active = false;
        return;
    }
    if (!s_active || s_timer > 0.0f)
        return;
    s_timer = DrawGhostSpawnTime();
    if (monsters->CountCreaturesOfType(kTypeGhost) > CountGhostHomes(*world))
        return;
    // The column may fall one beyond the rightmost: the world answers such a cell as outside.
    const int32_t column = Random::Range(0, world->GetWidth());
    monsters->CreateCreature(String(kKind), vec2i(column, 1), true, nullptr);
}
