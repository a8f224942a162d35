// Fuzz target: the older layer's hosting end (with what both ends apply, which it runs first)
// receiving arbitrary packets from its one player, one a frame, in a world of 40 by 30 cells.
// Each input packet is a little-endian 16-bit length and that many bytes. Whatever arrives, what
// the layer hands the game is inside its grid and lists, the player list and the views stay
// bounded, the latency and speeds stay finite and the send switch is on again after every packet.
// fuzz-link: game
#include "Source/Game/net/MatchServerLink.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/NetNotifyFlag.h"
#include "fuzz/support/OlderNetFuzz.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Store::Init();
    const Store::UserId player = Store::Offline()->CreateUser("player");
    olderfuzz::Host game;
    game.world.Resize(40, 30);
    olderfuzz::MatchHost match(game.world);
    IHLK_ClientHost::Set(&game);
    IMatchNetHost::Set(&match);
    {
        MatchServerLink server;
        server.SetUpFromMembers({player});
        server.Start();
        olderfuzz::ForEachPacket(data, size, [&](const uint8_t* packet, size_t length) {
            Store::Backend()->SendP2PPacket(player, Store::GetCurrentUser(), packet, static_cast<uint32_t>(length),
                                            Store::kSendReliable, 0);
            server.Update(0.5f);
            olderfuzz::Check(NetNotifyFlag);
            olderfuzz::Check(server.GetPlayers().size() <= 1);
            olderfuzz::Check(NetworkHelper::GetPlayerViews().size() <= 1);
            olderfuzz::Check(std::isfinite(server.GetLatency()));
            for (const PlayerRecord& record : server.GetPlayers())
                olderfuzz::Check(std::isfinite(record.wantedSpeed) && std::isfinite(record.view.x));
            for (float counter : MatchCounters)
                olderfuzz::Check(std::isfinite(counter));
        });
        server.EndSession();
    }
    NetworkHelper::GetPlayerViews().clear();
    NetworkHelper::GetQueue().Clear();
    MatchStatistics::Reset();
    IMatchNetHost::Set(nullptr);
    IHLK_ClientHost::Set(nullptr);
    Store::Shutdown();
    return 0;
}
