// The larvae's placement: once per world, a number proportional to the world's area is scattered
// over the hidden dirt below the configured depth, each dormant inside its block; the flag that it
// is still to come is saved in the creature block.
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/Larva.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>
#include <utility>

namespace
{
[[maybe_unused]] const bool s_larvaSpawnReader =
    (MonstersManager::RegisterSpawnReader(Larva::kKind, &Larva::LoadSpawnParams), true);
// After the frost folk's hook, with the species that stay off biome levels.
[[maybe_unused]] const bool s_larvaSpawnHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::NotOnBiome, 90, &Larva::UpdateSpawn), true);
[[maybe_unused]] const bool s_larvaSpawnState =
    (MonstersManager::RegisterSpawnState(MonstersManager::kSpawnStateLarva, SaveVersion::kLarvaSpawnStateAbove,
                                         &Larva::SaveSpawnState, &Larva::LoadSpawnState),
     true);

// Tries for one larva before the next gets a single try.
constexpr int32_t kMaxFailures = 20;
// Columns kept free at each end of the land, rows above the bottom.
constexpr int32_t kSideMargin = 5;
constexpr int32_t kBottomMargin = 10;

std::pair<int32_t, int32_t> LandRowRange(int32_t row)
{
    if (const IVegetationHost* host = IVegetationHost::Get())
        return host->GetRowRange(row);
    return {0, 0};
}
} // namespace

void Larva::ResetSpawn()
{
    s_firstSpawn = false;
    s_spawnDeep = 0.0f;
    s_spawnPopulation = 0.0f;
}

void Larva::LoadSpawnParams(const TiXmlElement* spawn)
{
    if (!spawn)
        return;
    s_spawnDeep = XmlParam::ReadFloat(spawn, "params/spawn_deep", 0.0f);
    s_spawnPopulation = XmlParam::ReadFloat(spawn, "params/spawn_population", 0.0f);
    s_firstSpawn = true;
}

bool Larva::SaveSpawnState(IByteStream& stream) { return FileUtils::WriteRaw8(stream, s_firstSpawn ? 1 : 0); }

bool Larva::LoadSpawnState(IByteStream& stream)
{
    // The project's own files written before the larvae existed hold no flag: the fresh state
    // stays.
    const int version = FileUtils::GetLoadVersion();
    if (version >= SaveVersion::kLarvaSpawnStateMissing && version < SaveVersion::kLarvaSpawnState)
        return true;
    uint8_t flag = 0;
    if (!FileUtils::ReadRaw8(stream, flag))
        return false;
    s_firstSpawn = flag != 0;
    return true;
}

bool Larva::IsSpawnCell(const World& world, const vec2i& cell)
{
    const IGameWorld* grid = IGameWorld::Of(&world);
    if (!grid || !grid->IsInside(cell.x, cell.y))
        return false;
    const BlockType* block = grid->GetFrontBlock(cell.x, cell.y);
    return block && !block->through && block->drawLayer > BlockType::kDrawNormal &&
           grid->TestCellFlags(cell.x, cell.y, 2) && !block->GetBase() && block->HasProperty(Prop_dirt);
}

void Larva::UpdateSpawn(float dt)
{
    (void)dt;
    MonstersManager* monsters = MonstersManager::InstanceIfExists();
    if (NetworkHelper::IsRemoteClient() || !monsters || !monsters->IsCreatureEnabled(HashString(kKind)) ||
        !s_firstSpawn)
        return;
    s_firstSpawn = false;
    auto* container = new GameObject(String(kContainerName), true, true);
    const IGameWorld* grid = IGameWorld::Of(CurrentWorld);
    if (!grid)
        return;
    const float width = static_cast<float>(grid->GetWidth());
    const float height = static_cast<float>(grid->GetHeight());
    const int32_t count = static_cast<int32_t>(width * s_spawnPopulation * height / 100.0f);
    const int32_t minRow =
        static_cast<int32_t>(height * s_spawnDeep / 100.0f + static_cast<float>(grid->GetHorizonRow()));
    const auto rowRange = s_rowRange ? s_rowRange : &LandRowRange;
    int32_t failures = 0;
    for (int32_t placed = 0; placed < count; ++placed)
    {
        while (true)
        {
            const int32_t y = Random::Range(minRow, grid->GetHeight() - kBottomMargin);
            const auto [left, right] = rowRange(y);
            const int32_t x = Random::Range(left + kSideMargin, right - kSideMargin);
            if (IsSpawnCell(*CurrentWorld, vec2i(x, y)))
            {
                auto* larva = dynamic_cast<Larva*>(monsters->CreateCreature(String(kKind), vec2i(x, y), true, nullptr));
                if (larva)
                {
                    container->GetTransform()->AddChild(larva->GetTransform());
                    larva->SetDormant(true);
                }
                failures = 0;
                break;
            }
            if (failures >= kMaxFailures)
                break;
            ++failures;
        }
    }
}
