// What the monster waves ask of the layers above the creatures: the colony's level and its
// experience, the HUD's wave bar, tutorials and the event log's notice of an opened group; and the
// time into the day phase that the skeletons' night pass reads. The skeleton variants of a wave
// come from the skeleton species itself (SkeletonSpawn.cpp).
// Installed for the whole program at its start; each request reaches the game of the moment.
// Not yet here: the dwarves' cheering after a repelled wave (it comes with the job manager's
// cheer order), the Halloween prize and its nights (with the prize set) and the host's game event
// (with the second network layer's host).
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/InfoEvent.h"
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
