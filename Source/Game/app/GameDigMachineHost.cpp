// The running game's answers to the digging machines: the colony's mana and the floating text of
// what a machine used.
#include "Source/Game/app/GameHostServices.h"
#include "Source/Game/buildings/IDigMachineHost.h"

namespace
{
class GameDigMachineHost final : public IDigMachineHost
{
public:
    float GetMana() const override { return GetColonyMana(); }
    void AddMana(float delta) override { AddColonyMana(delta); }
    void ShowFloatingText(const vec2f& position, const std::string& image, const std::string& text) override
    {
        ShowColonyFloatingText(position, image, text);
    }
};

GameDigMachineHost s_digMachineHost;
// The machines reach the game through this host from program start on.
[[maybe_unused]] const bool kDigMachineHostInstalled = (IDigMachineHost::Set(&s_digMachineHost), true);
} // namespace
