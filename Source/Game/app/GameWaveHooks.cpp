// What the monster waves ask of the layers above the creatures: the colony's level and its
// experience, the HUD's wave bar, tutorials and the event log's notice of an opened group; and the
// time into the day phase that the skeletons' night pass reads. The skeleton variants of a wave
// come from the skeleton species itself (SkeletonSpawn.cpp).
// A hosting machine's server tells the peers of each opened group (game event 4). The job
// manager counts the living dwarves and has every one that is not held cheer after a repelled
// wave; the prize set tells whether the Halloween zombie prize runs and how many nights it paid.
// Installed for the whole program at its start; each request reaches the game of the moment.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/SkeletonCreature.h"

namespace
{
// The event log's kind of an opened wave group.
constexpr int32_t kWaveGroupEvent = 17;

bool InstallWaveHooks()
{
    MonstersWaves::Services& services = MonstersWaves::GetServices();
    services.colonyLevel = [] {
        const CharLevels* levels = CharLevels::InstanceIfExists();
        return levels ? levels->GetLevel() : 1;
    };
    services.addExperience = [](int32_t points) { CharLevels::Instance()->AddPoints(points); };
    services.setWaveBar = [](bool visible, float seconds, float fill) {
        if (FastPanelDialog* hud = FastPanelDialog::Current())
            hud->SetWaveBar(visible, seconds, fill);
    };
    services.showTutorial = [](const char* entry) {
        if (Game* game = Game::InstanceIfExists())
            game->ShowTutorial(String(entry));
    };
    services.announceGroup = [](const vec2i& cell) {
        if (EventsManager* events = EventsManager::InstanceIfExists())
            events->AddEvent(new InfoEvent(kWaveGroupEvent, cell));
    };
    services.countLivingWorkers = [] {
        const AIManager* jobs = AIManager::InstanceIfExists();
        return jobs ? jobs->CountLivingWorkers() : 0;
    };
    services.cheerWorkers = [] {
        if (const AIManager* jobs = AIManager::InstanceIfExists())
            // A copy: a cheer changes nothing in the list, but the list is the manager's.
            for (Worker* dwarf : std::vector<Worker*>(jobs->GetWorkers()))
                if (dwarf && !dwarf->IsDead() && !dwarf->IsHeld())
                    dwarf->Cheer();
    };
    services.isHalloweenPrizeActive = [] { return IsHalloweenPrizeActive(); };
    services.halloweenNights = [] {
        const PrizeManager* prizes = PrizeManager::InstanceIfExists();
        return prizes ? prizes->GetRewardedNights() : 0;
    };
    services.hostSendGameEvent = [](int32_t kind, int32_t a, int32_t b, int32_t c) {
        NetworkHelper::HostSendGameEvent(kind, static_cast<float>(a), static_cast<float>(b), c);
    };
    // The skeletons arm their night pass in the first second of the night.
    SkeletonCreature::GetServices().timeInDayPhase = [] {
        const Game* game = Game::InstanceIfExists();
        const World* world = game ? game->GetWorld() : nullptr;
        return world ? GroundShaping::TimeInDayPhase(*world) : 0.0f;
    };
    return true;
}

[[maybe_unused]] const bool s_waveHooksInstalled = InstallWaveHooks();
} // namespace
