// Cost of a lobby list answer of 200 hosted games turned into the list's rows: the store's
// answer read lobby by lobby (18 data keys each, the game server and the member count), as the
// join page asks for a refresh. Over the offline store with 200 users in this process; the log
// lines go to a sink that only counts them.
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Tarnex/libs/store/LobbyTable.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/CoreServices.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
int s_logLines = 0;
void CountLine(int, std::string_view) { ++s_logLines; }

class BenchHost : public IHLK_ClientHost
{
public:
    std::string GetVersionText() override { return "1.8.003"; }
};

void BM_LobbyListOf200(benchmark::State& state)
{
    CoreServices::SetLog(&CountLine);
    BenchHost host;
    IHLK_ClientHost::Set(&host);
    Store::Shutdown();
    auto backend = std::make_unique<Store::OfflineStoreBackend>("");
    Store::OfflineStoreBackend* store = backend.get();
    const Store::UserId self = store->CreateUser("Lister");
    store->SetLoggedOnUser(self);
    HLK_LobbyPublished published;
    published.dataHash = HLK_Lobby::ComputeDataHash();
    published.version = host.GetVersionText();
    published.modIds = {"1001", "1002"};
    published.modNames = {"Deeper caves", "More trees"};
    for (int i = 0; i < 200; ++i)
    {
        const Store::UserId owner = store->CreateUser("Host " + std::to_string(i));
        const Store::LobbyId lobby = store->CreateLobby(owner, Store::kLobbyPublic, 5);
        HLK_HostSettings settings;
        settings.name = "Hall number " + std::to_string(i);
        settings.params.gameId = i * 7919;
        settings.password = i % 3 ? "" : "pw";
        published.ownerId = owner;
        published.ownerName = "Host " + std::to_string(i);
        for (const auto& [key, value] : HLK_Lobby::LobbyDataRecord(settings, published))
            store->SetLobbyData(owner, lobby, key, value);
        store->SetLobbyGameServer(owner, lobby, 0x0190000000000000ULL + static_cast<uint64_t>(i));
    }
    Store::Init(std::move(backend));
    HLK_ServerBrowser* browser = HLK_ServerBrowser::CreateInstance();
    for (auto _ : state)
    {
        browser->RequestList();
        Store::RunCallbacks();
        if (browser->GetCount() != 200)
            state.SkipWithError("not every lobby listed");
        benchmark::DoNotOptimize(browser->GetEntries().data());
    }
    state.counters["rows"] = static_cast<double>(browser->GetCount());
    HLK_ServerBrowser::DestroyInstance();
    Store::Shutdown();
    IHLK_ClientHost::Set(nullptr);
    CoreServices::SetLog(nullptr);
}
BENCHMARK(BM_LobbyListOf200)->Unit(benchmark::kMicrosecond);
} // namespace
