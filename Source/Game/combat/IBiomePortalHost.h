// What the biome portal asks of the running game: whether a game window is open, opening the
// multiplayer settings window, the older multiplayer lobby's state and leaving it, and the offer of
// an invitation. The running
// game installs it; without it there is no window and no lobby.
#pragma once

#include "Source/Game/world/WorldTypes.h"

class IBiomePortalHost
{
public:
    // The older lobby as the portal sees it: whether one is in use, and whether it is busy (its
    // wait for players, a connection, its game's start).
    struct LobbyState
    {
        bool present = false;
        bool busy = false;
    };

    virtual bool IsGameWindowOpen() const = 0;
    // Opens the multiplayer settings window and clears the HUD's dwarf selection.
    virtual void OpenMultiplayerSettings() = 0;
    virtual LobbyState GetLobbyState() const = 0;
    virtual void LeaveLobby() = 0;
    // The portal at the cell was clicked: with no dwarf selected, the action menu at the cell
    // offers the invitation of a friend.
    virtual void OfferInvite(const CellPos& cell) = 0;

    static void Set(IBiomePortalHost* host) { s_host = host; }
    static IBiomePortalHost* Get() { return s_host; }

protected:
    ~IBiomePortalHost() = default;

private:
    static inline IBiomePortalHost* s_host = nullptr;
};
