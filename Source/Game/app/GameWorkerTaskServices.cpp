// What the dwarves' fishing and shearing ask of the creatures, answered from the creature
// registry, the fish and the sheep; the local view; and the closed pyramids' areas, answered by
// the pyramid spawners. A creature is in view when it is near this machine's view or within the
// share of a networked player's view (the views the layers keep).
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/BlockWaterPond.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/races/Fish.h"
#include "Source/Game/races/Sheep.h"

#include <vector>

namespace
{
AI* FindFishInPondForDwarves(const BlockWaterPond& pond)
{
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return nullptr;
    std::vector<Creature*> fish;
    creatures->CollectCreaturesOfType(MonstersManager::kCategoryFish, fish);
    for (Creature* creature : fish)
    {
        const vec2i& at = creature->GetOccupiedCell();
        if (pond.Contains(CellPos{at.x, at.y}))
            return creature;
    }
    return nullptr;
}

// The pond's fish nearest to the cell (the first found of equals) swims to it.
void CallNearestFishForDwarves(const BlockWaterPond& pond, const CellPos& cell)
{
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    if (!creatures)
        return;
    std::vector<Creature*> fish;
    creatures->CollectCreaturesOfType(MonstersManager::kCategoryFish, fish);
    Fish* nearest = nullptr;
    int64_t best = 0;
    for (Creature* creature : fish)
    {
        auto* candidate = dynamic_cast<Fish*>(creature);
        const vec2i& at = creature->GetOccupiedCell();
        if (!candidate || !pond.Contains(CellPos{at.x, at.y}))
            continue;
        const int64_t dx = at.x - cell.x;
        const int64_t dy = at.y - cell.y;
        const int64_t distance = dx * dx + dy * dy;
        if (!nearest || distance < best)
        {
            nearest = candidate;
            best = distance;
        }
    }
    if (nearest)
        nearest->OnBait(vec2i(cell.x, cell.y));
}

bool InstallWorkerTaskServices()
{
    Worker::TaskServices& services = Worker::GetTaskServices();
    services.findFishInPond = &FindFishInPondForDwarves;
    // The job upkeep keeps a fishing job while its pond holds a fish.
    AIManager::SetPondFishHook([](const BlockWaterPond& pond) { return FindFishInPondForDwarves(pond) != nullptr; });
    services.findFishAtCell = [](const CellPos& cell) -> AI* {
        MonstersManager* creatures = MonstersManager::InstanceIfExists();
        return creatures
                   ? creatures->FindCreatureAtCell(vec2i(cell.x, cell.y), MonstersManager::kCategoryFish, nullptr, {})
                   : nullptr;
    };
    services.callNearestFish = &CallNearestFishForDwarves;
    services.hookFish = [](AI& fish, const vec2f& point) {
        auto* caught = dynamic_cast<Fish*>(&fish);
        return caught && caught->Hook(point);
    };
    services.collectCatchKinds = &Fish::CollectCatchKinds;
    services.isInAnyView = [](const AI& creature, float share) {
        return creature.IsNearView(share, false) || NetworkHelper::IsInPlayerView(creature.GetPosition(), share);
    };
    // Without the landing's move the fish is put at the point at once.
    services.moveFish = [](AI& fish, const vec2f& point, float) { fish.SetPosition(point); };
    services.collectFishDrops = [](AI& fish, std::vector<int32_t>& out) {
        if (const auto* creature = dynamic_cast<const Creature*>(&fish))
            for (const DropEntry& drop : creature->GetDrops())
                if (drop.resource >= 0)
                    out.push_back(drop.resource);
    };
    services.createCreature = [](const String& kind, const CellPos& cell) -> AI* {
        MonstersManager* creatures = MonstersManager::InstanceIfExists();
        Creature* creature =
            creatures ? creatures->CreateCreature(kind, vec2i(cell.x, cell.y), true, nullptr) : nullptr;
        if (creature)
            creature->SpawnAppear(1.0f);
        return creature;
    };
    services.collectShearDrops = [](AI& animal, std::vector<Worker::CreatureDrop>& out) {
        if (const auto* creature = dynamic_cast<const Creature*>(&animal))
            for (const DropEntry& drop : creature->GetCutDrops())
                out.push_back({drop.resource, drop.minCount, drop.maxCount, drop.chance});
    };
    services.isReadyToShear = [](AI& animal) {
        const auto* sheep = dynamic_cast<const Sheep*>(&animal);
        return sheep && sheep->CanBeShorn();
    };
    services.takeWool = [](AI& animal) {
        auto* sheep = dynamic_cast<Sheep*>(&animal);
        if (!sheep)
            return false;
        sheep->SetGrowingStage(0);
        return true;
    };
    services.isInPyramidArea = &PyramidSpawnerEntity::IsCellInClosedPyramid;
    return true;
}

[[maybe_unused]] const bool s_workerTaskServicesInstalled = InstallWorkerTaskServices();
} // namespace
