// What the creatures ask of the layers above them: whether a living dwarf is near, the
// calendar's seasons, the multiplayer client's waves (and the losses their monsters cause) and
// the bestiary; and what the dropped resources ask: whether a unit of the colony is near, which
// makes a drop known to the colony.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/ShipCannonBehaviour.h"
#include "Source/Game/combat/WaveLossHook.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/HostedWavesRecord.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/quests/Seasons.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"

namespace
{
bool IsLivingDwarfNear(const vec2i& cell, int64_t radiusSquared)
{
    const AIManager* manager = AIManager::InstanceIfExists();
    return manager && manager->IsLivingWorkerNear(cell, radiusSquared);
}

// A loss the attacker caused counts for the hosted game's wave when the attacker came out of one
// of its portals.
void CountHostedWaveLoss(IEnemyBase* attacker)
{
    const auto* creature = dynamic_cast<const Creature*>(attacker);
    if (!creature || !creature->IsBornInPortal())
        return;
    if (HLK_MonstersWaves* waves = HLK_MonstersWaves::InstanceIfExists())
        waves->AddLoss();
}

bool InstallCreatureHooks()
{
    WaveLossHook::Set(&CountHostedWaveLoss);
    Creature::SetDwarfNearSource(&IsLivingDwarfNear);
    // The colony's living units are its dwarves until the attackable registry's spatial queries
    // list the others (pets, carriers).
    DynamicEntity::GetServices().colonyUnitNear = [](const World&, const vec2i& cell, int32_t squaredCells) {
        return IsLivingDwarfNear(cell, squaredCells);
    };
    Creature::SetPortalMarchSource(
        {[](const vec2i& from, vec2i& next) { return HLK_MonstersWaves::Instance()->NextWaypoint(from, next); },
         [](vec2i& cell) { return HLK_MonstersWaves::Instance()->FindWarehouseCell(cell); }});
    MonstersManager::Services& services = MonstersManager::GetServices();
    services.isHalloweenSeason = &IsHalloweenSeason;
    services.isNewYearSeason = &IsNewYearSeason;
    services.updateClientWaves = [](float dt) { HLK_MonstersWaves::Instance()->Update(dt); };
    // The hosted game's wave record: written while the program's version carries it, read from
    // the files that do; any other file keeps a fresh controller.
    HostedWavesRecord::save = [](IByteStream& stream) {
        return !HLK_MonstersWaves::FileHasRecord(SaveVersion::kCurrent) ||
               HLK_MonstersWaves::Instance()->SaveState(stream);
    };
    HostedWavesRecord::load = [](IByteStream& stream) {
        if (HLK_MonstersWaves::FileHasRecord(FileUtils::GetLoadVersion()))
            return HLK_MonstersWaves::Instance()->LoadState(stream);
        // The next use makes a fresh controller.
        HLK_MonstersWaves::ReleaseInstance();
        return true;
    };
    MonstersManager::SetDiscoverHook(&Beastiary::DiscoverCreature);
    ShipCannonBehaviour::SetDiscoverHook(&Beastiary::DiscoverCreature);
    MonstersManager::InstallFarmAnimals();
    return true;
}

[[maybe_unused]] const bool s_creatureHooksInstalled = InstallCreatureHooks();
} // namespace
