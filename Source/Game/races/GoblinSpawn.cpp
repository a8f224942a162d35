// The goblin species' spawn hooks: the raid parameters of the "goblin" spawn element, the raids'
// saved block in the creature block and the commander's frame.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/Goblin.h"
#include "Source/Game/races/GoblinCommander.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

namespace
{
[[maybe_unused]] const bool s_goblinSpawnReader =
    (MonstersManager::RegisterSpawnReader(Goblin::kKind, &Goblin::LoadSpawnParams), true);
// Between the night creatures and the frost folk, off the biome levels.
[[maybe_unused]] const bool s_goblinSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::NotOnBiome, 40, &Goblin::UpdateSpawns), true);
// Every file of the old layout has the block; the hook itself skips the project's own files
// written before the raids.
[[maybe_unused]] const bool s_goblinSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateGoblin, 0, &Goblin::SaveSpawnState,
                                         &Goblin::LoadSpawnState),
     true);

} // namespace

void Goblin::LoadSpawnParams(const TiXmlElement* element)
{
    if (!element)
        return;
    GoblinCommander::ReadParams(element);
    GoblinRaidParams& params = GoblinCommander::Params();
    params.flag = 0;
    params.campMarker = 0.0f;
    GoblinCommander::Instance()->Reset();
}

bool Goblin::SaveSpawnState(IByteStream& stream)
{
    const GoblinRaidParams& params = GoblinCommander::Params();
    bool ok = FileUtils::WriteRaw8(stream, params.flag);
    ok = FileUtils::WriteFloat32(stream, params.campMarker) && ok;
    ok = GoblinCommander::Instance()->SaveState(stream) && ok;
    ok = FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
    return ok;
}

bool Goblin::LoadSpawnState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The project's own files written before the raids hold no block: the raids stay fresh.
    if (version >= SaveVersion::kGoblinSpawnStateMissing && version < SaveVersion::kGoblinSpawnState)
        return true;
    uint8_t flag = 0;
    float marker = 0.0f;
    if (!FileUtils::ReadRaw8(stream, flag) || !FileUtils::ReadFloat32(stream, marker))
        return false;
    GoblinRaidParams& params = GoblinCommander::Params();
    params.flag = flag;
    params.campMarker = marker;
    if (!GoblinCommander::Instance()->LoadState(stream))
        return false;
    int32_t end = 0;
    return FileUtils::ReadInt(stream, end);
}

void Goblin::UpdateSpawns(float dt)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    const MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures || !creatures->IsCreatureEnabled(HashString(kKind)))
        return;
    GoblinCommander::Instance()->Update(dt);
}
