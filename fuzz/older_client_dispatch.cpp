// Fuzz target: the older layer's joining end (with what both ends apply, which it runs first)
// receiving arbitrary packets from its lobby's host, one a frame. Each input packet is a
// little-endian 16-bit length and that many bytes. Whatever arrives, the world stays inside the
// project's limits, what the layer hands the game is inside its lists and grid, the lists stay
// bounded, the match counters stay finite and the send switch is on again after every packet.
// fuzz-link: game
#include "Source/Game/net/MatchClientLink.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/NetNotifyFlag.h"
#include "fuzz/support/OlderNetFuzz.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Store::Init();
    const Store::UserId self = Store::GetCurrentUser();
    const Store::UserId host = Store::Offline()->CreateUser("host");
    olderfuzz::Host game;
    olderfuzz::MatchHost match(game.world);
    IHLK_ClientHost::Set(&game);
    IMatchNetHost::Set(&match);
    {
        MatchClientLink client(host);
        client.Start();
        olderfuzz::ForEachPacket(data, size, [&](const uint8_t* packet, size_t length) {
            Store::Backend()->SendP2PPacket(host, self, packet, static_cast<uint32_t>(length), Store::kSendReliable, 0);
            client.Update(0.5f);
            olderfuzz::Check(NetNotifyFlag);
            olderfuzz::Check(client.GetBlockRemap().size() <= BaseClient::kMaxRemap);
            olderfuzz::Check(NetworkHelper::GetPlayerViews().size() <= 64);
            olderfuzz::Check(client.GetLocalPlayerSlot() >= 0 && client.GetLocalPlayerSlot() < 16);
            olderfuzz::Check(client.GetServer() == 0 || client.GetServer() == host);
            for (float counter : MatchCounters)
                olderfuzz::Check(std::isfinite(counter));
        });
        client.EndSession();
    }
    NetworkHelper::GetPlayerViews().clear();
    NetworkHelper::GetQueue().Clear();
    MatchStatistics::Reset();
    IMatchNetHost::Set(nullptr);
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
    return 0;
}
