// A hosted game's wave between processes over the loopback broker: the host's wave controller
// counts down, its server tells the joiner of another process the countdown, the wave starts at
// the countdown's end, a portal opens and its monsters come out on the host, and the joiner's
// controller hears that a wave runs.
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/Random.h"
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/Game/net/HlkWavesFakeWorld.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

// A named namespace: the test programs are built as unity sources, where the other two-process
// tests' helpers meet these.
namespace wavestwoprocesstest
{
// The host's world: a small grid, and the wave controller's countdown as the server sends it.
class WaveServerHost : public IHLK_ServerHost
{
public:
    WaveServerHost() : cells(20 * 10), background(cells.size() / 4)
    {
        world.blockTypes = {77};
        world.width = 20;
        world.height = 10;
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
    void GetWaveCountdown(float& timeLeft, float& length) override
    {
        const HLK_MonstersWaves* waves = HLK_MonstersWaves::InstanceIfExists();
        timeLeft = waves ? waves->GetNextWaveTime() : 0.0f;
        length = waves ? waves->GetSecondTimer() : 0.0f;
    }
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
    HLK_WorldSnapshot world;
};

enum JoinerExit
{
    kJoinerDone = 0,
    kJoinerNoBroker = 2,
    kJoinerNeverPlayed = 3,
    kJoinerNoCountdown = 4,
    kJoinerNoWave = 5,
};

// The child: a game that joins the host's game server, plays, and waits to hear a countdown and
// then that a wave runs (the server's time of -1).
[[noreturn]] void RunJoiner(uint16_t port)
{
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", "Joiner", port);
    Store::LoopbackStoreBackend* game = backend.get();
    if (!game->StartConnect())
        _exit(kJoinerNoBroker);
    Store::Init(std::move(backend));
    const Store::UserId server = Store::GameServer::IdFor(Store::LoopbackStoreBackend::UserIdOf("Host"));
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    world.blocks = {{77, 3}};
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = nullptr;
    bool played = false;
    bool countdown = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline)
    {
        game->Service();
        if (!client && game->IsConnected() && game->GetPeers().count(server))
        {
            client = HLK_Client::CreateInstance();
            client->Connect(server, false);
        }
        if (client)
        {
            recorder.engineTime += 0.01f;
            client->Update(0.01f);
            Store::RunCallbacks();
            played = played || client->GetState() == HLK_ClientState::kPlaying;
            if (const HLK_MonstersWaves* waves = HLK_MonstersWaves::InstanceIfExists())
            {
                countdown = countdown || waves->GetTimeLeft() > 0.0f;
                if (countdown && waves->GetTimeLeft() == -1.0f)
                    _exit(kJoinerDone);
            }
        }
        usleep(1000);
    }
    _exit(!played ? kJoinerNeverPlayed : !countdown ? kJoinerNoCountdown : kJoinerNoWave);
}

int WaitForChild(pid_t child, const std::function<void()>& frame, int seconds)
{
    int status = -1;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        frame();
    if (ended == 0)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace wavestwoprocesstest

using namespace wavestwoprocesstest;

TEST(HLK_WavesTwoProcessTest, TheHostsWaveComesThroughAPortalAndTheJoinerHearsItsCountdownAndItsStart)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const pid_t joinerProcess = fork();
    ASSERT_GE(joinerProcess, 0);
    if (joinerProcess == 0)
        RunJoiner(games.Broker().GetPort());

    Store::LoopbackStoreBackend* hostGame = games.Join("Host");
    ASSERT_NE(hostGame, nullptr);
    WaveServerHost serverHost;
    IHLK_ServerHost::Set(&serverHost);
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = HLK_Client::CreateInstance();
    HLK_GameSettings hosted;
    hosted.serverName = "Deep door";
    client->HostGame(hosted);
    ServerInfo settings;
    settings.maxPlayers = 4;
    SendGlobalEvent(HashString("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(settings));
    SendGlobalEvent(HashString("Hearthlink_ServerLobbyCreated"));

    // The host's wave controller over the fake world; the wave comes three seconds of game time
    // after the countdown is armed, at night.
    Random::Seed(3);
    hlkwavestest::FakeWorld waveWorld;
    IHLK_WavesWorld* previousWorld = HLK_MonstersWaves::GetWorld();
    HLK_MonstersWaves::SetWorld(&waveWorld);
    HLK_MonstersWaves* waves = new HLK_MonstersWaves();
    waves->SetRatios({hlkwavestest::Ratio("grunt", 1, 1)});
    waves->OnNightHasCome();
    bool armed = false;
    int frames = 0;
    const auto frame = [&] {
        recorder.engineTime += 0.01f;
        client->Update(0.01f);
        if (armed)
        {
            waves->Update(0.05f);
            // The server's five-second broadcast, more often.
            if (++frames % 20 == 0)
                SendGlobalEvent(HashString("FiveSecondsTicker"));
        }
        Store::RunCallbacks();
        games.PumpOnce();
    };
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            frame();
            return client->GetState() == HLK_ClientState::kConnected;
        },
        5000));
    HLK_Server* server = HLK_Server::Instance();
    ASSERT_NE(server, nullptr);
    server->SetState(HLK_ServerState::kPlay);
    const Store::UserId joiner = Store::LoopbackStoreBackend::UserIdOf("Joiner");
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            frame();
            // The joiner's slot as the server reports it: which slot each game takes depends on
            // the order the two reach it, not on who hosts.
            const int32_t slot = server->FindSlotById(joiner);
            return slot >= 0 && static_cast<size_t>(slot) < server->GetSlots().size() &&
                   server->GetSlots()[static_cast<size_t>(slot)].clientState == HLK_ClientState::kPlaying;
        },
        10000));
    waves->ArmCountdown(3.0f, 10.0f);
    armed = true;

    EXPECT_EQ(WaitForChild(joinerProcess, frame, 30), kJoinerDone)
        << "3: never played, 4: no countdown heard, 5: no running wave heard";
    EXPECT_EQ(waves->GetWaveState(), 1) << "the wave runs on the host";
    // Its monsters come out of their portals a little later.
    EXPECT_TRUE(games.PumpUntil(
        [&] {
            frame();
            return waves->GetSpawned() > 0;
        },
        10000));
    EXPECT_FALSE(waveWorld.opened.empty()) << "a portal opened";
    EXPECT_EQ(waveWorld.made.size(), static_cast<size_t>(waves->GetSpawned()));

    HLK_MonstersWaves::ReleaseInstance();
    HLK_MonstersWaves::SetWorld(previousWorld);
    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    IHLK_ServerHost::Set(nullptr);
    NetworkHelper::GetPlayerViews().clear();
    NetworkHelper::SetLocalPlayerIndex(-1);
}
