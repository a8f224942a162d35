// The older lobby as the biome portal sees it: the portal stays while the lobby searches for a
// partner, keeps a single match open for one or holds a match's network, and closes once the
// lobby is idle or gone.
#include "Source/Game/combat/IBiomePortalHost.h"
#include "Source/Game/net/Lobby.h"
#include "Tarnex/libs/store/StoreClient.h"

#include <gtest/gtest.h>

TEST(BiomePortalHost, TheLobbyIsBusyWhileItSearchesOrHoldsAMatchAndIdleOtherwise)
{
    const bool started = Store::IsStarted();
    if (!started)
        Store::Init();
    IBiomePortalHost* host = IBiomePortalHost::Get();
    ASSERT_NE(host, nullptr);
    EXPECT_FALSE(host->GetLobbyState().present) << "no lobby";

    Lobby* lobby = Lobby::CreateInstance();
    EXPECT_TRUE(host->GetLobbyState().present);
    EXPECT_FALSE(host->GetLobbyState().busy) << "a lobby that was never started";
    // The settings window's "ok": the lobby searches for a partner.
    lobby->Start();
    ASSERT_TRUE(lobby->IsSearching());
    EXPECT_TRUE(host->GetLobbyState().busy) << "a searching lobby";
    lobby->Leave();
    EXPECT_FALSE(host->GetLobbyState().busy) << "a lobby that left";
    lobby->SetConnectionState(4);
    EXPECT_TRUE(host->GetLobbyState().busy) << "a match running";
    lobby->SetConnectionState(0);
    lobby->SetDismissed(true);
    EXPECT_FALSE(host->GetLobbyState().present) << "a dismissed lobby";

    Lobby::DestroyInstance();
    Lobby::ClearReleaseRequest();
    if (!started)
        Store::Shutdown();
}
