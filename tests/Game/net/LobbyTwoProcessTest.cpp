// Two games in two processes over the loopback broker find each other through the store's lobbies:
// the first makes its lobby when its search finds none, the second's search lists it, joins, and
// both shake hands with the options entry, end with one kind of match and one biome level, leave
// after six seconds for the biome and reach PLAYING over the older layer; a chat line of the
// joiner reaches the host's chat log with its name. A game of another version finds nothing.
#include "Source/Game/net/ExpeditionHost.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchNetHost.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Tarnex/libs/store/LoopbackStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "tests/Game/net/OlderNetFixture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace
{
constexpr const char* kVersion = "1.2.3t";
constexpr float kFrame = 0.05f;

// What the joining process reports by its exit code.
enum JoinerExit
{
    kJoinerPlayed = 0,
    kJoinerNoConnection = 2,
    kJoinerWrongMatch = 3,
    kJoinerNeverPlayed = 4,
    kJoinerFoundAnother = 5,
};

// A game of the machine with the older lobby and the hosts of the running game.
struct LobbyGame
{
    LobbyGame()
    {
        recording.world = &world;
        world.blocks = {{0xB000u, 0}, {0xB001u, 1}, {0xB002u, 2}};
        IHLK_ClientHost::Set(&recording);
        IMatchNetHost::Set(&match);
        IExpeditionHost::Set(&expedition);
        GameModes::Init();
        GameChat::Instance()->Clear();
        MatchKind = MatchStatistics::kMatchNone;
        BiomeLevelFile.clear();
        lobby = Lobby::CreateInstance();
    }
    ~LobbyGame()
    {
        Lobby::DestroyInstance();
        GameChat::ReleaseInstance();
        IExpeditionHost::Set(nullptr);
        IMatchNetHost::Set(nullptr);
        IHLK_ClientHost::Set(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::GetQueue().Clear();
        MatchKind = MatchStatistics::kMatchNone;
        MatchStatistics::Reset();
    }
    void Frame()
    {
        Store::RunCallbacks();
        lobby->Update(kFrame);
    }
    bool Playing() const { return lobby->GetNetwork() && lobby->GetNetwork()->GetState() == INetwork::kPlaying; }

    hlktest::RecordingHost recording;
    hlktest::FixtureWorld world;
    oldnettest::FakeMatchHost match;
    oldnettest::FakeExpeditionHost expedition;
    Lobby* lobby = nullptr;
};

// The joiner: waits for a listed lobby, searches with both kinds ticked, and exits once its match
// plays, after sending a chat line.
[[noreturn]] void RunJoiner(uint16_t port, const char* version)
{
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", "Joiner", port);
    Store::LoopbackStoreBackend* store = backend.get();
    if (!store->StartConnect())
        _exit(kJoinerNoConnection);
    Store::Init(std::move(backend));
    LobbyGame game;
    game.lobby->SetGameIdentity("", version);
    game.lobby->SetOptions(3);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool started = false;
    int sentFrames = -1;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (!started && store->IsConnected() && !store->GetLobbies().empty())
        {
            game.lobby->Start();
            started = true;
        }
        if (started)
            game.Frame();
        else
            Store::RunCallbacks();
        if (started && game.lobby->IsHost())
            _exit(kJoinerFoundAnother);
        if (sentFrames < 0 && game.Playing())
        {
            const bool right = MatchKind == MatchStatistics::kMatchWar && BiomeLevelFile == "levels/biome_pvp.xml" &&
                               game.expedition.biomeStarts.size() == 1 && !game.expedition.biomeStarts[0].second &&
                               game.world.width == 12 && game.world.height == 8;
            if (!right)
                _exit(kJoinerWrongMatch);
            game.lobby->SendChat(u"hello host");
            sentFrames = 0;
        }
        // The last packets leave before the process goes.
        if (sentFrames >= 0 && ++sentFrames > 100)
            _exit(kJoinerPlayed);
        usleep(1000);
    }
    _exit(started ? kJoinerNeverPlayed : kJoinerNoConnection);
}

bool HasChatLine(const std::u16string& text)
{
    for (const GameChat::Line& line : GameChat::Instance()->GetLines())
        if (line.text == text)
            return true;
    return false;
}

int WaitForChild(pid_t child, const std::function<void()>& frame)
{
    int status = -1;
    pid_t ended = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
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
} // namespace

TEST(LobbyTwoProcessTest, TwoGamesFindEachOthersLobbyJoinAndPlayTheSameBiome)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunJoiner(games.Broker().GetPort(), kVersion);
    Store::LoopbackStoreBackend* hostStore = games.Join("Host");
    ASSERT_NE(hostStore, nullptr);
    LobbyGame host;
    host.match.MakeWorld(12, 8, 3);
    host.match.extras.startCells = {{1, 3}, {10, 3}};
    host.lobby->SetGameIdentity("", kVersion);
    host.lobby->SetOptions(3);
    host.lobby->Start();
    // Alone, the search tries every mode and phase, then makes its own lobby and waits.
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            host.Frame();
            return host.lobby->IsInLobby() && host.lobby->IsHost();
        },
        5000));
    const uint64_t own = host.lobby->GetLobbyId();
    EXPECT_EQ(hostStore->GetLobbyData(own, "ver"), kVersion);
    ASSERT_TRUE(games.PumpUntil([&] { return games.Broker().Lobbies().Find(own) != nullptr; }));
    EXPECT_EQ(games.Broker().Lobbies().Find(own)->maxMembers, 2);
    EXPECT_EQ(games.Broker().Lobbies().Find(own)->type, Store::kLobbyPublic);

    bool chat = false;
    const int exit = WaitForChild(child, [&] {
        games.PumpOnce();
        host.Frame();
        chat = chat || HasChatLine(u"hello host");
        usleep(1000);
    });
    EXPECT_EQ(exit, kJoinerPlayed) << "2: no broker, 3: another match than the host's, 4: never played, 5: it "
                                      "made a lobby of its own";
    ASSERT_NE(host.lobby->GetNetwork(), nullptr);
    EXPECT_EQ(host.lobby->GetPartnerId(), Store::LoopbackStoreBackend::UserIdOf("Joiner"));
    EXPECT_EQ(MatchKind, MatchStatistics::kMatchWar) << "a lobby found by the search plays pvp";
    EXPECT_EQ(BiomeLevelFile, "levels/biome_pvp.xml");
    ASSERT_EQ(host.expedition.biomeStarts.size(), 1u);
    EXPECT_TRUE(host.expedition.biomeStarts[0].second) << "the lobby's owner hosts the biome";
    EXPECT_EQ(host.expedition.saves, 1) << "the home game is saved before departure";
    EXPECT_TRUE(host.Playing() || !host.lobby->GetNetwork()->IsRunning());
    EXPECT_TRUE(chat) << "the joiner's chat line reached the host's log";
    host.lobby->Leave();
}

TEST(LobbyTwoProcessTest, AGameOfAnotherVersionDoesNotTakeTheLobby)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        RunJoiner(games.Broker().GetPort(), "0.9.9");
    Store::LoopbackStoreBackend* hostStore = games.Join("Host");
    ASSERT_NE(hostStore, nullptr);
    LobbyGame host;
    host.lobby->SetGameIdentity("", kVersion);
    host.lobby->SetOptions(3);
    host.lobby->Start();
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            host.Frame();
            return host.lobby->IsInLobby() && host.lobby->IsHost();
        },
        5000));
    // The other version's search lists nothing and makes a lobby of its own.
    const int exit = WaitForChild(child, [&] {
        games.PumpOnce();
        host.Frame();
        usleep(1000);
    });
    EXPECT_EQ(exit, kJoinerFoundAnother);
    EXPECT_EQ(host.lobby->GetMemberCount(), 1);
    EXPECT_EQ(host.lobby->GetNetwork(), nullptr);
    host.lobby->Leave();
}
