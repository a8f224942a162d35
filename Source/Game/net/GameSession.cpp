// The running game's role queries, answered from the source the game registers.
#include "Source/Game/net/GameSession.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameSettings.h"

namespace
{
// On a biome map a colony holds at most the settings' biome limit of each resource.
[[maybe_unused]] const bool s_biomeLimitInstalled = (GameSettings::SetBiomeTest(&GameSession::IsBiome), true);

// A peer of a running match of the older lobby whose world-owner flag is as asked.
bool IsOlderPeer(int32_t mode, const GameSession::Peers& peers, bool worldOwner)
{
    return mode == GameSession::kNetworkOlderLobby && peers.olderLobby && peers.olderLobbyInGame &&
           peers.olderLobbyWorldOwner == worldOwner;
}
} // namespace

bool GameSession::FollowsHlkColonyLimits()
{
    return GetNetworkMode() == kNetworkSecondLayer && NetworkHelper::IsHLKClient();
}

bool GameSession::IsNetworkGame()
{
    const int32_t mode = GetNetworkMode();
    if (mode == kNetworkSecondLayer)
        return true;
    if (mode != kNetworkOlderLobby)
        return false;
    const Peers peers = Read();
    return peers.olderLobby && peers.olderLobbyInGame;
}

bool GameSession::IsNetworkPeerWithoutLobby()
{
    const Peers peers = Read();
    return IsOlderPeer(GetNetworkMode(), peers, false) || (peers.client && !peers.clientHasLobby);
}

bool GameSession::IsNetworkPeerWithLobby()
{
    const Peers peers = Read();
    return IsOlderPeer(GetNetworkMode(), peers, true) || (peers.client && peers.clientHasLobby);
}

bool GameSession::ActsAtAnyCell()
{
    const int32_t mode = GetNetworkMode();
    if (mode == kNetworkAlone)
        return true;
    if (mode != kNetworkOlderLobby)
        return false;
    const Peers peers = Read();
    return !(peers.olderLobby && peers.olderLobbyInGame);
}

bool GameSession::CanActAtCellOf(int32_t cellPlayer)
{
    return ActsAtAnyCell() || NetworkHelper::IsLocalPlayer(cellPlayer);
}
