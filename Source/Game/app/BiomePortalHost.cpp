// The running game as the biome portal sees it: its windows, the multiplayer settings window, the
// older lobby and the action menu of the invitation. Installed at program start; without a running game no window is open.
#include "Source/Game/app/Game.h"
#include "Source/Game/combat/IBiomePortalHost.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/net/Lobby.h"

namespace
{
class GameBiomePortalHost final : public IBiomePortalHost
{
public:
    bool IsGameWindowOpen() const override
    {
        const Game* game = Game::InstanceIfExists();
        return game && game->GetScreenState() != GameScreens::kScreenPlay;
    }
    void OpenMultiplayerSettings() override
    {
        Game* game = Game::InstanceIfExists();
        if (!game)
            return;
        game->ShowMultiplayerSettings();
        if (FastPanelDialog* hud = game->GetHud())
        {
            hud->SetSelectedWorker(nullptr);
            hud->UpdateCharacterPanel();
        }
    }
    LobbyState GetLobbyState() const override
    {
        const Lobby* lobby = Lobby::Instance();
        if (!lobby || lobby->IsDismissed())
            return {};
        // Busy while it searches for a partner, holds a match's network or keeps a match open
        // for a partner (a single match); a lobby that only searches is not idle.
        const bool busy = lobby->IsSearching() || lobby->GetNetwork() || lobby->IsOpenForPartner() ||
                          lobby->IsWaitingRoom() || lobby->GetConnectionState() != 0;
        return {true, busy};
    }
    void OfferInvite(const CellPos& cell) override
    {
        Game* game = Game::InstanceIfExists();
        const FastPanelDialog* hud = game ? game->GetHud() : nullptr;
        if (!game || (hud && hud->GetSelectedCharacter()))
            return;
        if (!game->GetActionMenu())
            game->SetActionMenu(new ActionMenu(vec2i(cell.x, cell.y), ActionMenu::kTargetCell));
        game->GetActionMenu()->AddItem(ActionMenu::kInviteFriend, std::string(), true, std::string(), SimpleVariant());
    }
    void LeaveLobby() override
    {
        Lobby* lobby = Lobby::Instance();
        if (lobby && !lobby->IsDismissed())
        {
            lobby->SetDismissed(true);
            Lobby::RequestRelease();
        }
    }
};

GameBiomePortalHost s_biomePortalHost;
const bool kBiomePortalHostInstalled = (IBiomePortalHost::Set(&s_biomePortalHost), true);
} // namespace
