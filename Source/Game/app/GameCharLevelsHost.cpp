// The running game's side of the colony's levels: messages, tutorials, the mana of a new level,
// the monster waves once the level reaches the level's wave level, and the level-up window.
// Installed for the whole program at its start; each request reaches the game of the moment and
// does nothing while none exists.
#include "Source/Game/app/Game.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/LevelConfig.h"

#include <algorithm>

namespace
{
// The characters the kept line has room for from the program's start: every experience message.
constexpr size_t kMessageTextRoom = 64;

class GameCharLevelsHost final : public ICharLevelsHost
{
public:
    GameCharLevelsHost() { m_text.reserve(kMessageTextRoom); }
    void AddMessage(const std::string& text) override
    {
        // The text goes through a kept line, which the messages of every dug block reuse.
        m_text.assign(text.c_str());
        Messager::AddMessage(m_text, -1);
    }
    void ShowTutorial(const char* entry) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->ShowTutorial(String(entry));
    }
    void OnLevelsGained(int32_t level) override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        game->RefreshMaxMana();
        const LevelConfig* config = LevelConfig::InstanceIfExists();
        if (!NetworkHelper::HlkClientExists() && config && level >= config->GetInt("params/monstersWaveLevel"))
        {
            game->ShowTutorial(String("wave"));
            MonstersWaves::Instance()->ScheduleNextWave();
        }
        const int32_t maximum = static_cast<int32_t>(game->GetMaxMana());
        if (game->GetNetworkMode() == GameSession::kNetworkSecondLayer)
            game->AddMana(std::min(level * level + 5, maximum));
        else
            game->SetMana(maximum);
    }
    bool IsDialogShown() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game && game->GetScreenState() != GameScreens::kScreenPlay;
    }
    void OpenLevelUpWindow(int32_t level) override
    {
        (void)level;
        if (Game* game = Game::InstanceIfExists())
            game->ShowLevelUp();
    }

private:
    String m_text;
};

GameCharLevelsHost s_charLevelsHost;
const bool kCharLevelsHostInstalled = (ICharLevelsHost::Set(&s_charLevelsHost), true);
} // namespace
