// The second layer's client in this process joining a scripted server in a second process over
// the loopback broker: the handshake, the world and the states reach play on both sides. Store
// tickets are checked only within the process that issued them, so the server here checks the
// ticket's length and the password's proof, not the ticket.
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

using namespace hlktest;

namespace
{
// The child: a game named "Host" whose scripted server answers until the client plays; exits 0
// when it saw the states 3, 6 and 7 and a proof of the password.
[[noreturn]] void RunServerProcess(uint16_t port)
{
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", "Host", port);
    Store::LoopbackStoreBackend* game = backend.get();
    if (!game->StartConnect())
        _exit(2);
    Store::Init(std::move(backend));
    ScriptedServer server(*game, game->GetLoggedOnUser());
    server.script.password = "two rooms";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline)
    {
        game->Service();
        server.Step();
        if (server.clientStates.size() >= 3)
        {
            // Let the last packets leave before the connection goes.
            for (int i = 0; i < 50; ++i)
            {
                game->Service();
                usleep(2000);
            }
            const bool ok = server.clientStates == std::vector<int32_t>{3, 6, 7} && server.proofMatched;
            _exit(ok ? 0 : 3);
        }
        usleep(1000);
    }
    _exit(4);
}
} // namespace

TEST(HlkClientTwoProcessTest, AClientJoinsAServerOfAnotherProcess)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const uint16_t port = games.Broker().GetPort();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunServerProcess(port);

    Store::LoopbackStoreBackend* ann = games.Join("Ann");
    ASSERT_NE(ann, nullptr);
    const Store::UserId host = Store::LoopbackStoreBackend::UserIdOf("Host");
    ASSERT_TRUE(games.PumpUntil([&] { return ann->GetPeers().count(host) > 0; }, 10000));

    RecordingHost recorder;
    FixtureWorld world;
    world.blocks = {{0xAAAA0001u, 5}};
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = HLK_Client::CreateInstance();
    client->SetPassword("two rooms");
    client->Connect(host, false);
    const bool played = games.PumpUntil(
        [&] {
            recorder.engineTime += 0.01f;
            client->Update(0.01f);
            return client->GetState() == HLK_ClientState::kPlaying;
        },
        10000);
    EXPECT_TRUE(played);
    EXPECT_EQ(client->GetOwnSlot(), 3);
    EXPECT_EQ(world.width, 4);
    EXPECT_EQ(world.cells[0].front, 5);
    // The child ends once it saw the playing state arrive.
    int status = -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        games.PumpOnce();
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    NetworkHelper::GetPlayerViews().clear();
    NetworkHelper::SetLocalPlayerIndex(-1);
}
