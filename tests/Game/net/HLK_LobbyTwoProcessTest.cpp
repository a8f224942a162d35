// Two games in two processes over the loopback broker: the host makes the hosted game's lobby and
// names its game server; the other game lists it as a row with the host's values, enters it with
// equal hash and version and learns the game server to greet; with another version its list
// finds nothing.
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>

namespace
{
// Must not be 0: the lister treats 0 as a game server not yet published, both in the listed row
// and while waiting for the event.
constexpr uint64_t kGameServer = 0x0190000000000abcULL;

// The child process cannot report through the test framework, so its exit code tells the parent
// which step went wrong. The message at the end of the test spells out the same numbers and has to
// change with them.
enum ListerExit
{
    kListerJoined = 0,
    kListerNoConnection = 2,
    kListerNeverListed = 3,
    kListerWrongRow = 4,
    kListerNotJoined = 5,
    kListerOtherVersionListed = 6,
};

class VersionHost : public IHLK_ClientHost
{
public:
    std::string GetVersionText() override { return version; }
    // Changed while the lister runs, so the same process can list again as a game of another
    // version.
    std::string version = "1.8.003";
};

struct JoinedServer
{
    JoinedServer()
    {
        AddGlobalEventListener(HashString("Hearthlink_ClientJoinedLobby"),
                               {new Container<JoinedServer, void(uint64_t)>(this, &JoinedServer::OnJoined), this});
    }
    ~JoinedServer() { RemoveGlobalEventListeners(this); }
    void OnJoined(uint64_t id) { server = id; }
    // Stays 0 until the event arrives, which is what the lister's wait loop tests.
    uint64_t server = 0;
};

// The other game: lists until the host's lobby shows with its game server, checks the row, enters
// the lobby and waits for the game server's id; then lists again as another version.
[[noreturn]] void RunLister(uint16_t port)
{
    // After the fork the child holds a copy of the parent's memory. It drops the inherited store
    // and opens its own connection. It leaves through _exit, so that the parent's exit handlers
    // and buffered output are not run a second time.
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", "Lister", port);
    Store::LoopbackStoreBackend* store = backend.get();
    if (!store->StartConnect())
        _exit(kListerNoConnection);
    Store::Init(std::move(backend));
    VersionHost host;
    IHLK_ClientHost::Set(&host);
    HLK_ServerBrowser* browser = HLK_ServerBrowser::CreateInstance();
    JoinedServer joined;
    // One limit of 20 seconds covers all the waits here. The parent waits 25, which leaves the
    // child time to report its own code before it is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Set one second back so that the first request goes out at once; later ones keep 100 ms
    // apart.
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < deadline)
    {
        Store::RunCallbacks();
        // The host names its game server after creating the lobby, so a row can show up with
        // server 0 first. Such a row is listed again until the id is there.
        if (!browser->IsRefreshing() && browser->GetCount() == 1 && browser->GetEntries()[0].serverId != 0)
            break;
        if (!browser->IsRefreshing() && std::chrono::steady_clock::now() - last > std::chrono::milliseconds(100))
        {
            last = std::chrono::steady_clock::now();
            browser->RequestList();
        }
        usleep(1000);
    }
    if (browser->GetCount() != 1)
        _exit(kListerNeverListed);
    // Copied, because the second listing refills the browser's entries.
    const ServerBrowserEntry row = browser->GetEntries()[0];
    if (row.serverName != "Two halls" || !row.hasPassword || row.maxPlayers != 3 || row.members != 1 ||
        row.serverId != kGameServer || row.guid != 0x9abcdef0u || row.ownerName != "Host" || row.ping != -100)
        _exit(kListerWrongRow);
    HLK_Lobby* lobby = HLK_Lobby::CreateInstance();
    lobby->Join(row.lobbyId);
    while (std::chrono::steady_clock::now() < deadline && joined.server == 0)
    {
        Store::RunCallbacks();
        usleep(1000);
    }
    if (joined.server != kGameServer || lobby->GetLobbyId() != row.lobbyId)
        _exit(kListerNotJoined);
    // As a game of another version the lobby is filtered out of the list.
    host.version = "0.1.000";
    // The loop ends either with an answer or at the deadline; both a request still pending and a
    // row found give the same exit code.
    browser->RequestList();
    while (std::chrono::steady_clock::now() < deadline && browser->IsRefreshing())
    {
        Store::RunCallbacks();
        usleep(1000);
    }
    if (browser->IsRefreshing() || browser->GetCount() != 0)
        _exit(kListerOtherVersionListed);
    _exit(kListerJoined);
}
} // namespace

TEST(HLK_LobbyTwoProcessTest, AHostedGamesLobbyIsListedAndEnteredByAGameInAnotherProcess)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    // The fork comes before the host joins the store, so the child does not inherit the host's
    // connection. The games object is already started, so the child can read the broker's port.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunLister(games.Broker().GetPort());
    Store::LoopbackStoreBackend* hostStore = games.Join("Host");
    ASSERT_NE(hostStore, nullptr);
    VersionHost host;
    IHLK_ClientHost::Set(&host);
    HLK_HostSettings settings;
    settings.name = "Two halls";
    settings.password = "pw";
    settings.params.maxPlayers = 3;
    settings.params.gameId = static_cast<int32_t>(0x9abcdef0u);
    HLK_Lobby* lobby = HLK_Lobby::CreateInstance();
    lobby->Create(settings);
    ASSERT_TRUE(games.PumpUntil([&] {
        Store::RunCallbacks();
        return lobby->GetLobbyId() != 0;
    }));
    const uint64_t id = lobby->GetLobbyId();
    // The lobby may reach the broker's table later than the host learns its id. Waiting for it
    // also keeps the lookup below from dereferencing null.
    ASSERT_TRUE(games.PumpUntil([&] { return games.Broker().Lobbies().Find(id) != nullptr; }));
    EXPECT_EQ(games.Broker().Lobbies().Find(id)->maxMembers, 4) << "one member more than the players";
    // Releases the child, which keeps listing until this id shows in the row.
    lobby->SetGameServer(kGameServer);

    int status = -1;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    // WNOHANG keeps the parent pumping between checks. A blocking wait would stop the pumping that
    // the child's requests depend on.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    {
        games.PumpOnce();
        Store::RunCallbacks();
        usleep(1000);
    }
    if (ended == 0)
    {
        // The killed child is still collected by a blocking wait. Its status then shows a signal
        // and not an exit, so the assertion below fails.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kListerJoined)
        << "2: no broker, 3: never listed, 4: another row, 5: not joined, 6: listed as another version";
    HLK_Lobby::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
}
