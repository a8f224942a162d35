// The skeletons' spawning: the random choice of kind, the night passes over the bone blocks, the
// rebirth of replacements, the rise from the ground and the species' saved spawn state in the
// creature block.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/SkeletonCreature.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniMove.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
// The species' hooks, at the places of the creature registry's fixed orders.
[[maybe_unused]] const bool s_skeletonSpawnReader =
    (MonstersManager::RegisterSpawnReader(SkeletonCreature::kKind, &SkeletonCreature::LoadSpawnParams), true);
[[maybe_unused]] const bool s_skeletonSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 35, &SkeletonCreature::UpdateSpawning),
     true);
// Every file reaches the hook; the hook itself reads the versions that carry the state.
[[maybe_unused]] const bool s_skeletonSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateSkeleton, 0, &SkeletonCreature::SaveSpawnState,
                                         &SkeletonCreature::LoadSpawnState),
     true);
// A wave entry named "skeleton" brings a random kind.
[[maybe_unused]] const bool s_waveSkeletons = (
    MonstersWaves::GetServices().spawnSkeleton = [](const vec2i& cell) -> Creature* {
        return SkeletonCreature::SpawnRandomSkeleton(cell);
    },
    true);

// The end mark of the species' block.
constexpr int32_t kSkeletonEndMark = 0x7FFFFFFF;
// The on-screen line of the night's countdown, replaced in place.
constexpr int32_t kSkeletonCountdownLine = 9;
// The draw layer of a skeleton reborn from the bones while it rises.
constexpr int32_t kSkeletonLayerReborn = 78;
// The message list's category of the species' development lines (the trace lines).
constexpr int32_t kSkeletonTraceCategory = 4;
// Whether this night has armed already: a spawn time of 0 or below gives one pass a night.
bool s_armedThisNight = false;
} // namespace

void SkeletonCreature::ResetSpecies()
{
    s_armed = false;
    s_spawnTimer = 0.0f;
    s_spawnTime = 0.0f;
    s_rebornCount = 0;
    s_rebornMax = 50;
    s_shielderChance = 20.0f;
    s_builderChance = 30.0f;
    s_bridgeBlockIndex = -2;
    s_armedThisNight = false;
}

SkeletonCreature* SkeletonCreature::SpawnRandomSkeleton(const vec2i& cell)
{
    MonstersManager* registry = MonstersManager::Instance();
    const char* kind = kKind;
    if (s_shielderChance > static_cast<float>(Random::Int(100)))
        kind = kKindShielder;
    else if (s_builderChance > static_cast<float>(Random::Int(100)))
        kind = kKindBuilder;
    Creature* made = registry->CreateCreature(String(kind), cell, true, nullptr);
    return dynamic_cast<SkeletonCreature*>(made);
}

std::vector<vec2i> SkeletonCreature::SortedBoneCells()
{
    std::vector<vec2i> bones;
    World* world = CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return bones;
    GroundShaping::CollectBlockCells(*world, Prop_bone, bones);
    const int32_t startColumn = cells->GetStartCell().x;
    // A stable bubble sort by the column distance to the start.
    const auto distance = [startColumn](const vec2i& cell) { return std::abs(cell.x - startColumn); };
    for (size_t pass = 0; pass + 1 < bones.size(); ++pass)
        for (size_t i = 0; i + 1 < bones.size() - pass; ++i)
            if (distance(bones[i]) > distance(bones[i + 1]))
                std::swap(bones[i], bones[i + 1]);
    return bones;
}

void SkeletonCreature::Rise(SkeletonCreature& skeleton, const vec2i& bone, bool rebirth)
{
    const int32_t c = 60;
    const int32_t h = skeleton.GetHeight();
    skeleton.StopAll();
    const vec2f from(static_cast<float>(bone.x * c + c / 2), static_cast<float>(bone.y * c + c / 2 + (c / 2 + h / 2)));
    const vec2f to(from.x, from.y - static_cast<float>(h));
    skeleton.AddAnimation(new AniMove(from, to, 1.0f));
    skeleton.AddAnimation(new AniFadeIn(1.0f));
    skeleton.ResetToIdle(2.0f, 0, 0, false);
    skeleton.SetCollides(false);
    if (rebirth)
        skeleton.SetBaseDrawLayer(kSkeletonLayerReborn);
    else
        skeleton.SetGravity(false);
}

void SkeletonCreature::RaiseFromBones(bool suppress)
{
    if (suppress)
        return;
    const std::vector<vec2i> bones = SortedBoneCells();
    if (bones.empty())
        return;
    if (SkeletonCreature* skeleton = SpawnRandomSkeleton(bones.front()))
        Rise(*skeleton, bones.front(), true);
}

int32_t SkeletonCreature::SpawnPass()
{
    s_spawnTimer = s_spawnTime;
    const std::vector<vec2i> bones = SortedBoneCells();
    const int32_t living = Monster::CountLivingDwarves();
    const int32_t n = std::min(living, static_cast<int32_t>(bones.size()));
    for (int32_t i = 0; i < n; ++i)
        if (SkeletonCreature* skeleton = SpawnRandomSkeleton(bones[static_cast<size_t>(i)]))
            Rise(*skeleton, bones[static_cast<size_t>(i)], false);
    s_armed = false;
    if (n == 0)
        DwarfNotices::AddMessage(String("No skeletons spawned."), -1, kSkeletonTraceCategory);
    else
    {
        std::string line = "%1 skeletons spawned.";
        DwarfNotices::AddMessage(String(ReplaceArgInt(line, n).c_str()), -1, kSkeletonTraceCategory);
    }
    return n;
}

void SkeletonCreature::UpdateSpawning(float dt)
{
    if (NetworkHelper::IsRemoteClient())
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!world || world->GetHorizonRow() <= 0 || !registry || !registry->IsCreatureEnabled(HashString(kKind)))
        return;
    const bool night = world->GetDayPhase() == kPhaseNight;
    if (!night)
        s_armedThisNight = false;
    if (night)
    {
        const float inPhase = GetServices().timeInDayPhase ? GetServices().timeInDayPhase() : 0.0f;
        if (inPhase < 1.0f && !(s_spawnTime <= 0.0f && s_armedThisNight))
        {
            s_armed = true;
            // A spawn time of 0 or below: one pass as the night arms, then the next night.
            if (s_spawnTime <= 0.0f)
            {
                s_armedThisNight = true;
                s_spawnTimer = 0.0f;
            }
        }
        if (s_armed)
        {
            s_spawnTimer -= dt;
            std::string line = "To spawn skeletons remains: %1 sec";
            DwarfNotices::AddMessage(String(ReplaceArgFloat(line, s_spawnTimer).c_str()), kSkeletonCountdownLine,
                                     kSkeletonTraceCategory);
        }
    }
    if (s_spawnTimer > 0.0f)
        return;
    if (s_spawnTime <= 0.0f && !s_armed)
        return;
    SpawnPass();
}

void SkeletonCreature::LoadSpawnParams(const TiXmlElement* element)
{
    if (!element)
        return;
    s_spawnTime = XmlParam::ReadFloat(element, "params/spawn_time", 0.0f);
    s_rebornMax = XmlParam::ReadInt(element, "params/reborn_max", 50);
    s_shielderChance = XmlParam::ReadFloat(element, "params/shielder_chance", 0.0f);
    s_builderChance = XmlParam::ReadFloat(element, "params/builder_chance", 0.0f);
    s_spawnTimer = s_spawnTime;
    s_armed = false;
    s_rebornCount = 0;
}

bool SkeletonCreature::SaveSpawnState(IByteStream& stream)
{
    bool ok = FileUtils::WriteRaw8(stream, s_armed ? 1 : 0);
    ok = FileUtils::WriteFloat32(stream, s_spawnTimer) && ok;
    ok = FileUtils::WriteInt(stream, s_rebornCount) && ok;
    ok = FileUtils::WriteInt(stream, kSkeletonEndMark) && ok;
    return ok;
}

bool SkeletonCreature::LoadSpawnState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species hold no block: the fresh state stays.
    if (version >= SaveVersion::kSkeletonRecordsMissing && version < SaveVersion::kSkeletonRecords)
        return true;
    uint8_t armed = 0;
    float timer = 0.0f;
    int32_t reborn = s_rebornCount;
    int32_t mark = 0;
    if (!FileUtils::ReadRaw8(stream, armed) || !FileUtils::ReadFloat32(stream, timer))
        return false;
    if (version > SaveVersion::kSkeletonRebornCountAbove && !FileUtils::ReadInt(stream, reborn))
        return false;
    if (!FileUtils::ReadInt(stream, mark))
        return false;
    s_armed = armed != 0;
    s_spawnTimer = timer;
    s_rebornCount = reborn;
    return true;
}
