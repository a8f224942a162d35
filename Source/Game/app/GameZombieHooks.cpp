// What the zombies and their night spawner ask of the layers above the creatures: the time into the
// day phase, the colony's level for the beginner protection, and the zombie meter that a colony
// kill at night feeds while the Halloween prize runs.
// Installed for the whole program at its start; each request reaches the game of the moment.
// Not yet here: the icon's flight to the meter (the HUD's flying icons come with the prize
// screens); the kill is counted at once instead, as the flight's arrival would.
#include "Source/Game/app/Game.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/races/ZombieSpawner.h"

namespace
{
// The meter's stars at which it takes no more kills.
constexpr int32_t kMeterStars = 3;

float TimeInPhase()
{
    const Game* game = Game::InstanceIfExists();
    const World* world = game ? game->GetWorld() : nullptr;
    return world ? GroundShaping::TimeInDayPhase(*world) : 0.0f;
}

bool InstallZombieHooks()
{
    Zombie::Services& zombies = Zombie::GetServices();
    zombies.timeInDayPhase = &TimeInPhase;
    zombies.colonyLevel = [] {
        const CharLevels* levels = CharLevels::InstanceIfExists();
        return levels ? levels->GetLevel() : 1;
    };
    zombies.flyToZombieMeter = [](const Zombie&) {
        PrizeManager* prizes = PrizeManager::InstanceIfExists();
        if (!prizes || !IsHalloweenPrizeActive() || prizes->GetStars() >= kMeterStars || !FastPanelDialog::Current())
            return false;
        prizes->OnZombieKilled();
        return true;
    };
    ZombieSpawner::GetServices().timeInDayPhase = &TimeInPhase;
    return true;
}

[[maybe_unused]] const bool s_zombieHooksInstalled = InstallZombieHooks();
} // namespace
