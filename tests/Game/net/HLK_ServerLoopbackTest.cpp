// The second layer's server and a client of another game over the loopback broker (two games in
// one process): the client is admitted to its slot and gets the player list, or is refused with
// its reason for a wrong password, a full server or a ban; and the hosting machine's own client
// joins its own server, whose game server has an id of its own; a joiner receives the host's world
// and plays.
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/HLK_ServerHost.h"
#include "Source/Game/net/HLK_ServerLink.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/support/CoreLogCapture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

namespace
{
class HlkServerLoopbackTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(m_games.started);
        m_hostGame = m_games.Join("Host");
        m_annGame = m_games.Join("Ann");
        ASSERT_TRUE(m_hostGame && m_annGame);
        ASSERT_TRUE(m_games.PumpUntil([&] { return m_annGame->GetPeers().size() == 1; }));
        m_host.world = &m_world;
        IHLK_ClientHost::Set(&m_host);
        HLK_ClientLink::ResetOnceFlags();
    }
    void TearDown() override
    {
        m_games.ActAs(m_annGame);
        HLK_Client::DestroyInstance();
        m_games.ActAs(m_hostGame);
        HLK_Server::DestroyInstance();
        IHLK_ClientHost::Set(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::SetLocalPlayerIndex(-1);
    }
    // The host's server under the settings, its game server announced to Ann's game.
    void StartServer(int32_t maxPlayers)
    {
        m_games.ActAs(m_hostGame);
        HLK_HostSettings settings;
        settings.params.maxPlayers = maxPlayers;
        settings.name = "Loopback";
        settings.password = "open sesame";
        m_server = HLK_Server::CreateInstance();
        m_server->Init(settings);
        ASSERT_TRUE(m_server->IsStoreLoggedOn());
        m_serverId = m_server->GetServerId();
        ASSERT_NE(m_serverId, m_hostGame->GetLoggedOnUser());
        ASSERT_TRUE(m_games.PumpUntil([&] { return m_annGame->GetPeers().count(m_serverId) == 1; }));
        m_games.ActAs(m_annGame);
        m_client = HLK_Client::CreateInstance();
    }
    // Frames of the server (as the host's game) and the client (as Ann's) until done.
    bool RunUntil(const std::function<bool()>& done)
    {
        return m_games.PumpUntil([&] {
            m_host.engineTime += 0.05f;
            m_games.ActAs(m_hostGame);
            m_server->Update(0.05f);
            Store::RunCallbacks();
            m_games.ActAs(m_annGame);
            m_client->Update(0.05f);
            Store::RunCallbacks();
            return done();
        });
    }

    testsupport::LoopbackGames m_games{1000};
    Store::LoopbackStoreBackend* m_hostGame = nullptr;
    Store::LoopbackStoreBackend* m_annGame = nullptr;
    hlktest::RecordingHost m_host;
    hlktest::FixtureWorld m_world;
    HLK_Server* m_server = nullptr;
    HLK_Client* m_client = nullptr;
    uint64_t m_serverId = 0;
    testsupport::CoreLogCapture m_log;
};
} // namespace

TEST_F(HlkServerLoopbackTest, AClientOfAnotherGameIsAdmittedToItsSlotAndGetsThePlayerList)
{
    StartServer(5);
    m_client->SetPassword("open sesame");
    m_client->Connect(m_serverId, false);
    ASSERT_TRUE(RunUntil([&] { return m_client->GetState() == HLK_ClientState::kConnected; }));
    const uint64_t ann = m_annGame->GetLoggedOnUser();
    EXPECT_EQ(m_server->FindSlotById(ann), 0);
    EXPECT_EQ(m_client->GetOwnSlot(), 0);
    EXPECT_EQ(m_server->GetSlots()[0].name, "Ann");
    EXPECT_EQ(m_log.Containing("Auth completed for a Ann. Connected.").size(), 1u);
    // The client asks for its world and reports its state; the list goes out.
    ASSERT_TRUE(RunUntil([&] { return m_server->GetSlots()[0].worldWanted; }));
    m_games.ActAs(m_hostGame);
    m_server->BroadcastPlayerList();
    ASSERT_TRUE(RunUntil([&] { return m_client->GetPlayerInfos().size() == 1; }));
    EXPECT_EQ(m_client->GetPlayerInfos()[0].storeId, ann);
    EXPECT_EQ(m_client->GetPlayerInfos()[0].name, "Ann");
    // Ann leaves: the slot keeps its id for her return.
    m_games.ActAs(m_annGame);
    m_client->Disconnect();
    ASSERT_TRUE(RunUntil([&] { return m_server->FindSlotById(ann) < 0; }));
    EXPECT_EQ(m_server->GetSlots()[0].storeId, ann);
    EXPECT_FALSE(Store::GameServer::HasAuthSession(ann));
}

TEST_F(HlkServerLoopbackTest, RefusalsReachTheClientWithTheirReasons)
{
    struct Case
    {
        const char* password;
        int32_t maxPlayers;
        bool banned;
        const char* serverLine;
        const char16_t* banner;
    };
    const Case cases[] = {
        {"guess", 5, false, "Password incorrect.", u"[server_pass_incorrect]"},
        {"open sesame", 0, false, "Server is full.", u"[server_full]"},
        {"open sesame", 5, true, "Youre in ban list.", u"[server_ban]"},
    };
    for (const Case& c : cases)
    {
        // Each case starts a server anew; Ann's game first hears the last one go.
        m_games.ActAs(m_annGame);
        HLK_Client::DestroyInstance();
        m_games.ActAs(m_hostGame);
        HLK_Server::DestroyInstance();
        ASSERT_TRUE(m_games.PumpUntil([&] { return m_annGame->GetPeers().size() == 1; }));
        // The old server's lost session is heard before the next client exists.
        Store::RunCallbacks();
        m_host.banners.clear();
        m_log.Clear();
        StartServer(c.maxPlayers);
        if (c.banned)
            m_server->Ban(m_annGame->GetLoggedOnUser());
        m_client->SetPassword(c.password);
        m_client->Connect(m_serverId, false);
        ASSERT_TRUE(RunUntil([&] { return !m_host.banners.empty(); })) << c.serverLine;
        EXPECT_EQ(m_host.banners.front(), c.banner) << c.serverLine;
        EXPECT_EQ(m_log.Containing(c.serverLine).size(), 1u) << c.serverLine;
        EXPECT_EQ(m_server->FindSlotById(m_annGame->GetLoggedOnUser()), -1) << c.serverLine;
        EXPECT_NE(m_client->GetConnectionStatus(), HLK_Connection::kJoined) << c.serverLine;
        EXPECT_TRUE(m_log.Containing("open sesame").empty()) << "the password is never logged";
    }
}

TEST_F(HlkServerLoopbackTest, TheHostingMachinesOwnClientJoinsItsServerAsTheHost)
{
    m_games.ActAs(m_hostGame);
    m_client = HLK_Client::CreateInstance();
    ServerInfo settings;
    settings.maxPlayers = 4;
    SendGlobalEvent(HashString("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(settings));
    SendGlobalEvent(HashString("Hearthlink_ServerLobbyCreated"));
    ASSERT_TRUE(m_games.PumpUntil([&] {
        m_host.engineTime += 0.05f;
        m_client->Update(0.05f);
        Store::RunCallbacks();
        return m_client->GetState() == HLK_ClientState::kConnected;
    }));
    m_server = HLK_Server::Instance();
    ASSERT_NE(m_server, nullptr);
    EXPECT_EQ(m_server->GetMaxPlayers(), 4);
    EXPECT_EQ(m_client->GetServerStoreId(), m_server->GetServerId());
    EXPECT_EQ(m_server->FindSlotById(m_hostGame->GetLoggedOnUser()), 0);
    EXPECT_TRUE(m_server->GetSlots()[0].host);
    EXPECT_EQ(m_server->GetState(), HLK_ServerState::kActive);
    // Ann's game hears of the host's game server through the broker.
    EXPECT_TRUE(m_games.PumpUntil([&] { return m_annGame->GetPeers().count(m_server->GetServerId()) == 1; }));
    m_client->Shutdown();
    EXPECT_EQ(HLK_Server::Instance(), nullptr);
    EXPECT_TRUE(m_games.PumpUntil(
        [&] { return m_annGame->GetPeers().count(Store::GameServer::IdFor(m_hostGame->GetLoggedOnUser())) == 0; }));
}

namespace
{
// The host's world as the server's running game hands it to the transfer.
class WorldServerHost : public IHLK_ServerHost
{
public:
    bool GetWorldSnapshot(HLK_WorldSnapshot& out) override
    {
        out = world;
        return true;
    }
    HLK_WorldSnapshot world;
};
} // namespace

TEST_F(HlkServerLoopbackTest, AJoinerReceivesTheHostsWorldAndPlays)
{
    std::vector<WorldCell> cells(30 * 12);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i].front = static_cast<int16_t>(i % 2);
    std::vector<BackgroundCell> background(15 * 6);
    background[7].colour = 0x123456;
    WorldServerHost serverHost;
    serverHost.world.blockTypes = {111, 222};
    serverHost.world.width = 30;
    serverHost.world.height = 12;
    serverHost.world.cells = cells.data();
    serverHost.world.cellCount = cells.size();
    serverHost.world.background = background.data();
    serverHost.world.backgroundCount = background.size();
    serverHost.world.homeX = 4;
    serverHost.world.homeY = 9;
    IHLK_ServerHost::Set(&serverHost);
    m_world.blocks = {{111, 5}, {222, 6}};

    StartServer(5);
    m_games.ActAs(m_hostGame);
    m_server->SetState(HLK_ServerState::kPlay);
    m_games.ActAs(m_annGame);
    m_client->SetPassword("open sesame");
    m_client->Connect(m_serverId, false);
    // Admitted, the client asks for the world; the server's next frame sends it.
    EXPECT_TRUE(RunUntil([&] { return m_client->GetState() == HLK_ClientState::kPlaying; }));
    EXPECT_EQ(m_server->GetSlots()[0].clientState, HLK_ClientState::kPlaying);
    ASSERT_EQ(m_world.GetWidth(), 30);
    ASSERT_EQ(m_world.GetHeight(), 12);
    // The block indices arrive through the joiner's own table.
    EXPECT_EQ(m_world.cells[0].front, 5);
    EXPECT_EQ(m_world.cells[1].front, 6);
    EXPECT_EQ(m_world.cells[359].front, 6);
    EXPECT_EQ(m_world.background[7].colour, 0x123456u);
    EXPECT_EQ(m_world.home, (std::pair<int32_t, int32_t>{4, 9}));
    EXPECT_EQ(m_log.Containing("Send world data to Ann.").size(), 1u);
    IHLK_ServerHost::Set(nullptr);
}
