// A hosted session's traffic between processes over the loopback broker: a joiner of another
// process plays, chat lines go from the host to the joiner and back, the host's kick ends the
// joiner's game with the kick's reason, and a game that gives a wrong password is refused with the
// password's reason.
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

// A named namespace: the test programs are built as unity sources, where the other two-process
// tests' unnamed helpers meet these.
namespace sessiontest
{
constexpr const char* kPassword = "deep door";
constexpr const char16_t* kHostLine = u"well met below";
constexpr const char16_t* kJoinerLine = u"and well met above";

class SmallWorldServerHost : public IHLK_ServerHost
{
public:
    SmallWorldServerHost() : cells(20 * 10), background(cells.size() / 4)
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
    std::vector<WorldCell> cells;
    std::vector<BackgroundCell> background;
    HLK_WorldSnapshot world;
};

bool HasLineEndingWith(const std::vector<std::u16string>& lines, const std::u16string& text)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::u16string& line) {
        return line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
    });
}

bool HasBanner(const hlktest::RecordingHost& recorder, const char16_t* text)
{
    return std::find(recorder.banners.begin(), recorder.banners.end(), std::u16string(text)) != recorder.banners.end();
}

enum JoinerExit
{
    kJoinerDone = 0,
    kJoinerNoBroker = 2,
    kJoinerNeverPlayed = 3,
    kJoinerNoHostLine = 4,
    kJoinerNotKicked = 5,
    kJoinerNotRefused = 6,
};

// The child: a game of the name that joins the host's game server with the password. A player
// with the right one plays, answers the host's chat line with its own and waits for its kick; one
// with a wrong one waits for the refusal.
[[noreturn]] void RunJoiner(uint16_t port, const char* name, const char* password)
{
    Store::Shutdown();
    auto backend = std::make_unique<Store::LoopbackStoreBackend>("", name, port);
    Store::LoopbackStoreBackend* game = backend.get();
    if (!game->StartConnect())
        _exit(kJoinerNoBroker);
    Store::Init(std::move(backend));
    const Store::UserId server = Store::GameServer::IdFor(Store::LoopbackStoreBackend::UserIdOf("Host"));
    const bool rightPassword = std::string(password) == kPassword;
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    world.blocks = {{77, 3}};
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = nullptr;
    bool played = false;
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        game->Service();
        if (!client && game->IsConnected() && game->GetPeers().count(server))
        {
            client = HLK_Client::CreateInstance();
            client->SetPassword(password);
            client->Connect(server, false);
        }
        if (client)
        {
            recorder.engineTime += 0.01f;
            client->Update(0.01f);
            Store::RunCallbacks();
            played = played || client->GetState() == HLK_ClientState::kPlaying;
            if (played && !answered && HasLineEndingWith(recorder.chat, std::u16string(u"|") + kHostLine))
            {
                client->SendChat(kJoinerLine);
                answered = true;
            }
            // The refusal's reason is announced and the connection fails (and closes, in the same
            // frame).
            const char16_t* reason = rightPassword ? u"[server_kick]" : u"[server_pass_incorrect]";
            if (HasBanner(recorder, reason) && client->GetState() != HLK_ClientState::kPlaying)
            {
                if (!rightPassword)
                    _exit(played ? kJoinerNotRefused : kJoinerDone);
                _exit(!played ? kJoinerNeverPlayed : !answered ? kJoinerNoHostLine : kJoinerDone);
            }
        }
        usleep(1000);
    }
    if (!rightPassword)
        _exit(kJoinerNotRefused);
    _exit(!played ? kJoinerNeverPlayed : !answered ? kJoinerNoHostLine : kJoinerNotKicked);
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
} // namespace sessiontest

using namespace sessiontest;

TEST(HLK_SessionTwoProcessTest, ChatGoesBothWaysAKickEndsTheJoinersGameAndAWrongPasswordIsRefused)
{
    testsupport::LoopbackGames games;
    ASSERT_TRUE(games.started);
    const pid_t joinerProcess = fork();
    ASSERT_GE(joinerProcess, 0);
    if (joinerProcess == 0)
        RunJoiner(games.Broker().GetPort(), "Joiner", kPassword);
    const pid_t strangerProcess = fork();
    ASSERT_GE(strangerProcess, 0);
    if (strangerProcess == 0)
        RunJoiner(games.Broker().GetPort(), "Stranger", "front door");

    Store::LoopbackStoreBackend* hostGame = games.Join("Host");
    ASSERT_NE(hostGame, nullptr);
    SmallWorldServerHost serverHost;
    IHLK_ServerHost::Set(&serverHost);
    hlktest::RecordingHost recorder;
    hlktest::FixtureWorld world;
    recorder.world = &world;
    IHLK_ClientHost::Set(&recorder);
    HLK_Client* client = HLK_Client::CreateInstance();
    HLK_GameSettings hosted;
    hosted.serverName = "Deep door";
    hosted.password = kPassword;
    client->HostGame(hosted);
    client->SetPassword(kPassword);
    ServerInfo settings;
    settings.maxPlayers = 4;
    SendGlobalEvent(HashString("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(settings));
    SendGlobalEvent(HashString("Hearthlink_ServerLobbyCreated"));
    const auto frame = [&] {
        recorder.engineTime += 0.01f;
        client->Update(0.01f);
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

    // The stranger's wrong password is refused with the password's reason; it never gets a slot.
    EXPECT_EQ(WaitForChild(strangerProcess, frame, 20), kJoinerDone)
        << "6: the stranger played or heard no refusal for its password";
    EXPECT_LT(server->FindSlotById(Store::LoopbackStoreBackend::UserIdOf("Stranger")), 0);

    // The joiner plays; the host's line reaches it and its answer reaches the host.
    const Store::UserId joiner = Store::LoopbackStoreBackend::UserIdOf("Joiner");
    ASSERT_TRUE(games.PumpUntil(
        [&] {
            frame();
            return server->FindSlotById(joiner) == 1 && server->GetSlots()[1].clientState == HLK_ClientState::kPlaying;
        },
        10000));
    // The line goes out again every half second: the joiner's client may still be reading its
    // world when the server counts it as playing.
    int frames = 0;
    const bool answered = games.PumpUntil(
        [&] {
            if (frames++ % 50 == 0)
                client->SendChat(kHostLine);
            frame();
            return HasLineEndingWith(recorder.chat, std::u16string(u"|") + kJoinerLine);
        },
        10000);
    EXPECT_TRUE(answered) << "the joiner's line never reached the host";
    EXPECT_TRUE(HasLineEndingWith(recorder.chat, std::u16string(u"|") + kHostLine)) << "the host hears its own line";

    // The kick: the joiner's game ends with the kick's reason and its slot is free.
    server->Kick(joiner);
    EXPECT_EQ(WaitForChild(joinerProcess, frame, 20), kJoinerDone)
        << "3: never played, 4: no host line, 5: no kick heard";
    EXPECT_NE(server->FindSlotById(joiner), 1);

    HLK_Client::DestroyInstance();
    IHLK_ClientHost::Set(nullptr);
    IHLK_ServerHost::Set(nullptr);
    NetworkHelper::GetPlayerViews().clear();
    NetworkHelper::SetLocalPlayerIndex(-1);
}
