// What the zombies and their night spawner ask of the layers above the creatures: the time into the
// day phase, the colony's level for the beginner protection, and the zombie meter that a colony
// kill at night feeds while the Halloween prize runs.
// Installed for the whole program at its start; each request reaches the game of the moment.
// The kill is counted when the zombie's icon, flying from the zombie to the meter, lands there.
#include "Source/Game/app/Game.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/PrizeManager.h"
#include "Source/Game/quests/Seasons.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/races/Zombie.h"
#include "Source/Game/races/ZombieSpawner.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sprite.h"

#include <algorithm>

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
    zombies.flyToZombieMeter = [](const Zombie& zombie) {
        PrizeManager* prizes = PrizeManager::InstanceIfExists();
        if (!prizes || !IsHalloweenPrizeActive() || prizes->GetStars() >= kMeterStars || !FastPanelDialog::Current())
            return false;
        FastPanelDialog* hud = FastPanelDialog::Current();
        const Sprite* icon = zombie.GetMiniIcon();
        const IGameWorld* world = IGameWorld::Of(zombie.GetMoveWorld());
        if (!icon || !world)
        {
            prizes->OnZombieKilled();
            return true;
        }
        // From the zombie's point of the screen, held on the screen.
        const float zoom = Scale::GetZoom();
        const vec2f& camera = world->GetCameraOffset();
        const vec2f at((zombie.GetPosition().x + camera.x) * zoom, (zombie.GetPosition().y + camera.y) * zoom);
        const vec2f from(std::clamp(at.x, 0.0f, static_cast<float>(std::max(0, world->GetScreenWidth()))),
                         std::clamp(at.y, 0.0f, static_cast<float>(std::max(0, world->GetScreenHeight()))));
        hud->FlyIcon(*icon, from, "zombie_meter", [] {
            if (PrizeManager* meter = PrizeManager::InstanceIfExists())
                meter->OnZombieKilled();
        });
        return true;
    };
    ZombieSpawner::GetServices().timeInDayPhase = &TimeInPhase;
    return true;
}

[[maybe_unused]] const bool s_zombieHooksInstalled = InstallZombieHooks();
} // namespace
