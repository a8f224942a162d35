// The running game's answers to the main warehouse and the chests.
#include "Source/Game/app/GameBuildingHost.h"

#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/Biome1CrystalEntity.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/WarehouseHealtEvent.h"
#include "Source/Game/quests/WorkerNewCharEvent.h"
#include "Source/Game/races/BeetleBoss.h"
#include "Source/Game/races/VampireGuard.h"
#include "Source/Game/world/AncientSpawner.h"
#include "Source/Game/world/WorldTypes.h"

namespace
{
GameBuildingHost s_buildingHost;

// An ancient spawner's creature comes from the creature registry of the moment.
void MakeSpawnerCreature(const std::string& kind, const CellPos& cell)
{
    if (MonstersManager* creatures = MonstersManager::InstanceIfExists())
        creatures->CreateCreature(String(kind.c_str()), vec2i(cell.x, cell.y), true, nullptr);
}

// The warehouse, the chests and the ancient spawners reach the game through these from program
// start on.
const bool kBuildingHostInstalled =
    (MainWarehouseEntity::SetNotices(&s_buildingHost), ChestEntity::SetHost(&s_buildingHost),
     AncientSpawner::SetCreatureMaker(&MakeSpawnerCreature), true);

// The biome crystal's prize ends the networked game like the main chest.
[[maybe_unused]] const bool kCrystalGameEndInstalled =
    (Biome1CrystalEntity::SetGameEndHook([](const vec2f& at) { s_buildingHost.ShowNetworkGameEnd(at); }), true);
// So does the death of the beetle boss's second stage.
[[maybe_unused]] const bool kBeetleBossGameEndInstalled =
    (BeetleBoss::SetGameEndHook([](const vec2f& at) { s_buildingHost.ShowNetworkGameEnd(at); }), true);
// The dead lord's wake takes the player's selected dwarf away.
[[maybe_unused]] const bool kGuardSelectionInstalled = (VampireGuard::SetSelectionClearHook([] {
                                                            if (Game* game = Game::InstanceIfExists())
                                                                game->SelectWorker(nullptr);
                                                        }),
                                                        true);

// What attackable entities count (damage dealt, kills) goes into the match statistics.
[[maybe_unused]] const bool kEntityStatisticsInstalled =
    (BattleEntity::SetStatisticSink([](int32_t counter, float value) { MatchStatistics::Add(counter, value); }), true);

constexpr const char* kMultiplayerTutorial = "how_to_play_multiplayer";
} // namespace

void GameBuildingHost::PostNewDwarf(Worker& dwarf)
{
    (void)kBuildingHostInstalled;
    if (EventsManager* events = EventsManager::InstanceIfExists())
        events->AddEvent(new WorkerNewCharEvent(&dwarf));
    // The HUD's population panel counts the newcomer.
    if (Game* game = Game::InstanceIfExists())
        game->NotifyPopulationChanged();
}

void GameBuildingHost::PostHealth(const std::string& text)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const CellPos home = world ? world->GetHomeCell() : CellPos{0, 0};
    if (EventsManager* events = EventsManager::InstanceIfExists())
        events->AddEvent(new WarehouseHealtEvent(vec2i(home.x, home.y), text));
}

void GameBuildingHost::ShowCharacterPanel()
{
    if (Game* game = Game::InstanceIfExists())
        if (FastPanelDialog* hud = game->GetHud())
            hud->UpdateCharacterPanel();
}

void GameBuildingHost::ShowMultiplayerTutorial()
{
    // The profile's record of the tutorial comes with the profile's tutorial list.
    if (Game* game = Game::InstanceIfExists())
        game->ShowTutorial(String(kMultiplayerTutorial));
}

void GameBuildingHost::AddMatchStatistic(int32_t counter, float value) { MatchStatistics::Add(counter, value); }

void GameBuildingHost::ShowNetworkGameEnd(const vec2f& at)
{
    if (Game* game = Game::InstanceIfExists())
        game->ShowNetworkGameEnd(at);
}
