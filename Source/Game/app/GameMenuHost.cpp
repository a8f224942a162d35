// The running game's answers to the start-up menus: each reaches the game of the moment and does
// nothing while there is none. Installed for the whole program at its start.
#include "Source/Game/app/Game.h"
#include "Source/Game/menus/IMenuHost.h"

namespace
{
class GameMenuHost final : public IMenuHost
{
public:
    int32_t GetCurrentLevel() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game ? game->GetCurrentLevel() : 1;
    }
    void SetCurrentLevel(int32_t level) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->SetCurrentLevel(level);
    }
    void StartLevel(bool initialLoad, bool customWorld) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->StartLevel(initialLoad, customWorld);
    }
    void LoadWithMods(const std::function<void(bool)>& onAnswer) override
    {
        if (Game* game = Game::InstanceIfExists())
            game->LoadWithMods(onAnswer);
    }
    bool LoadSlot(bool interactive, int32_t level) override
    {
        Game* game = Game::InstanceIfExists();
        return game && game->LoadSlot(interactive, level);
    }
    void AskRestartLevel() override
    {
        if (Game* game = Game::InstanceIfExists())
            game->AskRestartLevel();
    }
    bool SaveSlotHeader() override
    {
        Game* game = Game::InstanceIfExists();
        return game && game->SaveSlotHeader();
    }
};

GameMenuHost s_menuHost;
// The menus reach the game through this host from program start on.
[[maybe_unused]] const bool kMenuHostInstalled = (IMenuHost::Set(&s_menuHost), true);
} // namespace
