/*
 * Gives code outside the game object access to mana and floating texts. Each function looks up the
 * current Game on every call and keeps no pointer, so calls stay valid as games come and go.
 */
#include "Source/Game/app/GameHostServices.h"

#include "Source/Game/app/Game.h"
#include "Source/Game/hud/FlyAwayer.h"

#include <cmath>

namespace
{
// A floating text lives this long at most (its flight ends it sooner).
constexpr float kFloatingTextLifetime = 20.0f;
} // namespace

float GetColonyMana()
{
    const Game* game = Game::InstanceIfExists();
    return game ? game->GetMana() : 0.0f;
}

void AddColonyMana(float delta)
{
    // Halves round away from zero: 2.5 adds 3, -2.5 takes 3, and 0.4 changes nothing.
    if (Game* game = Game::InstanceIfExists())
        game->AddMana(static_cast<int32_t>(std::lround(delta)));
}

void ShowColonyFloatingText(const vec2f& position, const std::string& icon, const std::string& text)
{
    Game* game = Game::InstanceIfExists();
    if (!game)
        return;
    Ref<FlyAwayer> floating(new FlyAwayer(String(text), kFloatingTextLifetime));
    floating->SetStart(position, String(icon), true, true);
    game->GetFlyAwayTexts().push_back(floating);
}
