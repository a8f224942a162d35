// The running game's answers to the colony's defences: the colony's mana, the floating text of a
// gain and the match statistics.
#include "Source/Game/app/GameHostServices.h"
#include "Source/Game/combat/IDefenceHost.h"
#include "Source/Game/net/MatchStatistics.h"

namespace
{
class GameDefenceHost final : public IDefenceHost
{
public:
    void AddMana(int32_t amount) override { AddColonyMana(static_cast<float>(amount)); }
    void ShowFloatingText(const vec2f& position, const std::string& icon, const std::string& text) override
    {
        ShowColonyFloatingText(position, icon, text);
    }
    void AddMatchStatistic(int32_t counter, float value) override { MatchStatistics::Add(counter, value); }
};

GameDefenceHost s_defenceHost;
// The defences reach the game through this host from program start on.
[[maybe_unused]] const bool kDefenceHostInstalled = (IDefenceHost::Set(&s_defenceHost), true);
} // namespace
