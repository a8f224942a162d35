// The running game's answers to the digging machines: the colony's mana and the floating text of
// what a machine used.
#include "Source/Game/app/Game.h"
#include "Source/Game/buildings/IDigMachineHost.h"
#include "Source/Game/hud/FlyAwayer.h"

#include <cmath>

namespace
{
// A floating text lives this long at most (its flight ends it sooner).
constexpr float kMachineTextLifetime = 20.0f;

class GameDigMachineHost final : public IDigMachineHost
{
public:
    float GetMana() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game ? game->GetMana() : 0.0f;
    }
    void AddMana(float delta) override
    {
        // The pool counts whole points.
        if (Game* game = Game::InstanceIfExists())
            game->AddMana(static_cast<int32_t>(std::lround(delta)));
    }
    void ShowFloatingText(const vec2f& position, const std::string& image, const std::string& text) override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        Ref<FlyAwayer> floating(new FlyAwayer(String(text), kMachineTextLifetime));
        floating->SetStart(position, String(image), true, true);
        game->GetFlyAwayTexts().push_back(floating);
    }
};

GameDigMachineHost s_digMachineHost;
// The machines reach the game through this host from program start on.
[[maybe_unused]] const bool kDigMachineHostInstalled = (IDigMachineHost::Set(&s_digMachineHost), true);
} // namespace
