// A hosted game found and joined through its lobby, in two processes over the loopback broker:
// the host's client makes the store lobby, starts its server once the lobby exists and names the
// server on the lobby; the other game lists the lobby, hands it to the join listener as a lobby
// named on the command line is, enters it, greets the server the lobby names and plays in slot 1
// with the host's world.
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerBrowser.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace
{
// 30 by 12 gives 360 cells, and a quarter as many, 90, for the background.
constexpr int32_t kHostedWidth = 30;
constexpr int32_t kHostedHeight = 12;

// Serves a fixed world to the server. The snapshot points into the two vectors, and
// GetWorldSnapshot copies only those pointers, so the vectors must not be resized and this object
// must outlive each use of a snapshot.
class HostedWorldServerHost : public IHLK_ServerHost
{
public:
    // The background takes its size from cells, which works because cells is declared first and so
    // is built first; swapping the two members would read a vector that does not exist yet.
    HostedWorldServerHost() : cells(kHostedWidth * kHostedHeight), background(cells.size() / 4)
    {
        // Each cell holds 0, the place of type 77 in this table. The joiner maps 77 to its own
        // block 3, so a 3 in its world shows that the type was translated and the raw number not
        // just copied.
        world.blockTypes = {77};
        world.width = kHostedWidth;
        world.height = kHostedHeight;
        for (WorldCell& cell : cells)
            cell.front = 0;
        world.cells = cells.data();
        world.cellCount = cells.size();
        world.background = background.data();
        world.backgroundCount = background.size();
    }
    bool GetWorldSnapshot(HLK_WorldSnapshot& out) override
    {
        out = world;
        return true;
    }
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
    HLK_WorldSnapshot world;
};

// The child can report to the parent only through its exit status, so each way to end has its own
// code.
enum HostedJoinExit
{
    kHostedJoinPlayed = 0,
    kHostedJoinNoBroker = 2,
    kHostedJoinWrongWorld = 3,
    kHostedJoinNeverListed = 4,
    kHostedJoinNeverPlayed = 5,
};

// Runs in the forked child and leaves by _exit on every path, so the child never returns into the
// test runner and does not run the exit handlers and static destructors copied from the parent.
[[noreturn]] void RunLobbyJoiner(uint16_t port)
{
    // Drops the store state copied by the fork before this process sets up its own.
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", "Joiner", port);
    // Ownership moves into the store below; this plain pointer is kept to service the connection
    // at the end.
    Store::LoopbackStoreBackend* game = backend.get();
    if (!game->StartConnect())
        _exit(kHostedJoinNoBroker);
    Store::Init(std::move(backend));
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    world.blocks = {{77, 3}};
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_ServerBrowser* browser = HLK_ServerBrowser::CreateInstance();
    HLK_Listener* listener = HLK_Listener::CreateInstance();
    // Shorter than the parent's 25 seconds, so a child that gets stuck can still report its own
    // code before it is killed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    uint64_t lobby = 0;
    while (std::chrono::steady_clock::now() < deadline)
    {
        Store::RunCallbacks();
        if (lobby == 0 && !browser->IsRefreshing())
        {
            // The lobby exists before its server does, so an entry without a server id is not good
            // enough and the list is asked for again. Once lobby is set, this block is not entered
            // any more, and the lobby is handed over just once.
            if (browser->GetCount() == 1 && browser->GetEntries()[0].serverId != 0)
            {
                lobby = browser->GetEntries()[0].lobbyId;
                HLK_Listener::SetPendingLobby(lobby);
            }
            else
                browser->RequestList();
        }
        listener->OnFrame(0.01f);
        // Looked up on every pass, because there is no client to update until the join has begun.
        if (HLK_Client* client = HLK_Client::Instance())
        {
            recorder.engineTime += 0.01f;
            client->Update(0.01f);
            if (client->GetState() == HLK_ClientState::kPlaying)
            {
                // The last of the 360 cells is the one compared, so the end of the world data must
                // have arrived as well.
                const bool ok = client->GetOwnSlot() == 1 && client->GetJoinedLobby() == lobby &&
                                client->GetServerName() == "Lobby hall" && world.GetWidth() == kHostedWidth &&
                                world.cells.back().front == 3;
                // Services the connection for about 100 ms more, since _exit runs no destructors
                // that could finish the work.
                for (int i = 0; i < 50; ++i)
                {
                    game->Service();
                    usleep(2000);
                }
                _exit(ok ? kHostedJoinPlayed : kHostedJoinWrongWorld);
            }
        }
        usleep(1000);
    }
    _exit(lobby == 0 ? kHostedJoinNeverListed : kHostedJoinNeverPlayed);
}
} // namespace

TEST(HLK_HostedJoinTwoProcessTest, AHostedGameIsFoundByItsLobbyAndJoinedByAGameOfAnotherProcess)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    // Forks before the host's game, client and server are made, so the child holds no copies of
    // them and shares only the broker's port.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunLobbyJoiner(games.Broker().GetPort());
    Store::LoopbackStoreBackend* hostGame = games.Join("Host");
    ASSERT_NE(hostGame, nullptr);
    HostedWorldServerHost serverHost;
    IHLK_ServerHost::Set(&serverHost);
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = HLK_Client::CreateInstance();
    HLK_GameSettings hosted;
    hosted.serverName = "Lobby hall";
    client->HostGame(hosted);
    ServerInfo settings;
    settings.maxPlayers = 4;
    settings.gameId = 4242;
    SendGlobalEvent(HashString("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(settings));
    // One step of the host's side: the recorder's clock and the client advance by the same 0.01
    // seconds, then the store's callbacks run.
    auto frame = [&] {
        recorder.engineTime += 0.01f;
        client->Update(0.01f);
        Store::RunCallbacks();
    };
    // The lobby's answer starts the server; the host's own client joins it and names it.
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            // Being connected is not enough: the lobby must also name its server, since the joiner
            // passes over entries without one.
            frame();
            return client->GetState() == HLK_ClientState::kConnected && HLK_Lobby::Instance() &&
                   HLK_Lobby::Instance()->GetGameServerId() != 0;
        },
        5000));
    HLK_Server* server = HLK_Server::Instance();
    ASSERT_NE(server, nullptr);
    const uint64_t lobby = HLK_Lobby::Instance()->GetLobbyId();
    EXPECT_EQ(server->GetLobbyId(), lobby);
    EXPECT_EQ(hostGame->GetLobbyData(lobby, "server_name"), "Lobby hall");
    EXPECT_EQ(hostGame->GetLobbyGameServer(lobby), server->GetServerId());
    // The joiner succeeds only in the playing state, so the server is put into play before the
    // wait for the child.
    server->SetState(HLK_ServerState::kPlay);

    int status = -1;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    // WNOHANG returns 0 while the child runs, which leaves this process free to keep the client
    // and the games going. A blocking wait would stop the very side the child is trying to join.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    {
        frame();
        games.PumpOnce();
    }
    if (ended == 0)
    {
        // The second waitpid collects the killed child. Its status then says it ended by a signal,
        // so the WIFEXITED check fails instead of reading a meaningless exit code.
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kHostedJoinPlayed)
        << "2: no broker, 3: another world or slot, 4: never listed, 5: never played";
    // The client goes before the hosts are unregistered, and both hosts are locals of this test,
    // so the registrations must be cleared before it returns.
    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    IHLK_ServerHost::Set(nullptr);
}
