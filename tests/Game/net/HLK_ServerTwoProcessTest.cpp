// A hosted game and a joiner in two processes over the loopback broker: the hosting machine's
// client joins its own server first, then the joiner of the other process proves the password,
// has its store ticket checked through the broker, gets its slot, receives the host's world with
// its creature and plays, and the host's client hears that it joined.
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/NetAnnouncements.h"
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
constexpr const char* kPassword = "two rooms";
constexpr int32_t kWorldWidth = 40;
constexpr int32_t kWorldHeight = 16;

// The host's world as the server's running game hands it to the transfer.
class WorldServerHost : public IHLK_ServerHost
{
public:
    WorldServerHost() : cells(kWorldWidth * kWorldHeight), background(cells.size() / 4)
    {
        world.blockTypes = {77};
        world.width = kWorldWidth;
        world.height = kWorldHeight;
        for (WorldCell& cell : cells)
            cell.front = 0;
        world.cells = cells.data();
        world.cellCount = cells.size();
        world.background = background.data();
        world.backgroundCount = background.size();
        // Two trees, each its trunk's column and lowest row; the second with a column below 0, so
        // that the halves of the joiner's id are pinned.
        world.trees = {{5, 15}, {-1, 7}};
    }
    bool GetWorldSnapshot(HLK_WorldSnapshot& out) override
    {
        out = world;
        return true;
    }
    // One creature of the host's world, announced as the running game announces it.
    void CollectWorldObjects(int32_t slot, std::vector<NetMessages::Buffer>& out) override
    {
        (void)slot;
        out.push_back(NetAnnouncements::CreatureMade(0x5150ull, "rockgnaw", 0, 96.0f, 160.0f));
    }
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
    HLK_WorldSnapshot world;
};

// The child: a game named "Joiner" whose client joins the host's game server; exits 0 once it
// plays in slot 1 with the host's world.
[[noreturn]] void RunJoinerProcess(uint16_t port)
{
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", "Joiner", port);
    Store::LoopbackStoreBackend* game = backend.get();
    if (!game->StartConnect())
        _exit(2);
    Store::Init(std::move(backend));
    const Store::UserId server = Store::GameServer::IdFor(Store::LoopbackStoreBackend::UserIdOf("Host"));
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    world.blocks = {{77, 3}};
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline)
    {
        game->Service();
        if (!client && game->IsConnected() && game->GetPeers().count(server))
        {
            client = HLK_Client::CreateInstance();
            client->SetPassword(kPassword);
            client->Connect(server, false);
        }
        if (client)
        {
            recorder.engineTime += 0.01f;
            client->Update(0.01f);
            Store::RunCallbacks();
            if (client->GetState() == HLK_ClientState::kPlaying)
            {
                const bool creature = world.creatureSpawns.size() == 1 && world.creatureSpawns[0].kind == "rockgnaw" &&
                                      world.creatureSpawns[0].x == 96.0f && world.creatureSpawns[0].y == 160.0f;
                const bool ok = client->GetOwnSlot() == 1 && world.GetWidth() == kWorldWidth &&
                                world.GetHeight() == kWorldHeight && world.cells.back().front == 3 && creature &&
                                world.trees == std::vector<uint64_t>{5u | (15ull << 32), 0xFFFFFFFFull | (7ull << 32)};
                // Let the last packets leave before the connection goes.
                for (int i = 0; i < 50; ++i)
                {
                    game->Service();
                    usleep(2000);
                }
                _exit(ok ? 0 : 3);
            }
        }
        usleep(1000);
    }
    _exit(4);
}
} // namespace

TEST(HlkServerTwoProcessTest, TheHostsClientAndAJoinerOfAnotherProcessPassTheHandshake)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    // The joiner starts first and waits for the host's game server to appear.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunJoinerProcess(games.Broker().GetPort());
    Store::LoopbackStoreBackend* hostGame = games.Join("Host");
    ASSERT_NE(hostGame, nullptr);
    WorldServerHost serverHost;
    IHLK_ServerHost::Set(&serverHost);
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = HLK_Client::CreateInstance();
    HLK_GameSettings hosted;
    hosted.serverName = "Two rooms";
    hosted.password = kPassword;
    client->HostGame(hosted);
    client->SetPassword(kPassword);
    ServerInfo settings;
    settings.maxPlayers = 4;
    SendGlobalEvent(HashString("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(settings));
    SendGlobalEvent(HashString("Hearthlink_ServerLobbyCreated"));
    auto frame = [&] {
        recorder.engineTime += 0.01f;
        client->Update(0.01f);
        Store::RunCallbacks();
    };
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            frame();
            return client->GetState() == HLK_ClientState::kConnected;
        },
        5000));
    HLK_Server* server = HLK_Server::Instance();
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->HasPassword());
    EXPECT_EQ(server->FindSlotById(hostGame->GetLoggedOnUser()), 0);
    // The host's world is made: the server plays and sends each player its world.
    server->SetState(HLK_ServerState::kPlay);

    const Store::UserId joiner = Store::LoopbackStoreBackend::UserIdOf("Joiner");
    const bool joined = games.PumpUntil(
        [&] {
            frame();
            return server->FindSlotById(joiner) == 1 && std::find(recorder.banners.begin(), recorder.banners.end(),
                                                                  u"[hlk_connected]") != recorder.banners.end();
        },
        10000);
    EXPECT_TRUE(joined) << "the joiner holds slot 1 and the host's client heard of it";
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    pid_t ended = 0;
    // The server goes on with its frames: the joiner's world goes out on the next one.
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    {
        frame();
        games.PumpOnce();
    }
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: the joiner's world, its creature or its slot differs, 4: it never played";
    // The host's client may have shut its server down on a failure: ask for it again.
    ASSERT_NE(HLK_Server::Instance(), nullptr);
    EXPECT_EQ(HLK_Server::Instance()->GetSlots()[1].clientState, HLK_ClientState::kPlaying);
    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    IHLK_ServerHost::Set(nullptr);
    NetworkHelper::GetPlayerViews().clear();
    NetworkHelper::SetLocalPlayerIndex(-1);
}
