// The second layer's client joining a scripted server of another game over the loopback broker
// (two games in one process): the handshake and the world reach play on both sides, and a lost
// broker reaches the client as a failed session with its server, never as the store's loss.
#include "tests/Game/net/HlkClientFixture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

using namespace hlktest;

namespace
{
class HlkClientLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_games.started);
        m_hostGame = m_games.Join("Host");
        m_annGame = m_games.Join("Ann");
        ASSERT_TRUE(m_hostGame && m_annGame);
        ASSERT_TRUE(m_games.PumpUntil([&] { return m_annGame->GetPeers().size() == 1; }));
        m_games.ActAs(m_annGame);
        m_host.world = &m_world;
        m_world.blocks = {{0xAAAA0001u, 5}};
        IHLK_ClientHost::Set(&m_host);
        HLK_ClientLink::ResetOnceFlags();
        m_client = HLK_Client::CreateInstance();
        m_server = std::make_unique<ScriptedServer>(*m_hostGame, m_hostGame->GetLoggedOnUser());
    }
    void TearDown() override
    {
        HLK_Client::DestroyInstance();
        IHLK_ClientHost::Set(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::SetLocalPlayerIndex(-1);
    }
    // Frames of both games until done or the time is up.
    bool RunUntil(const std::function<bool()>& done)
    {
        return m_games.PumpUntil([&] {
            m_host.engineTime += 0.05f;
            m_client->Update(0.05f);
            m_server->Step();
            Store::RunCallbacks();
            return done();
        });
    }

    testsupport::LoopbackGames m_games{1000};
    Store::LoopbackStoreBackend* m_hostGame = nullptr;
    Store::LoopbackStoreBackend* m_annGame = nullptr;
    RecordingHost m_host;
    FixtureWorld m_world;
    HLK_Client* m_client = nullptr;
    std::unique_ptr<ScriptedServer> m_server;
};
} // namespace

TEST_F(HlkClientLoopbackTest, TheJoinReachesPlayOverTheBrokerAndALostBrokerIsALostServer)
{
    m_client->SetPassword("open sesame");
    m_server->script.password = "open sesame";
    m_client->Connect(m_hostGame->GetLoggedOnUser(), false);
    ASSERT_TRUE(RunUntil([&] { return m_server->clientStates.size() >= 3; }));
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
    EXPECT_EQ(m_server->clientStates, (std::vector<int32_t>{3, 6, 7}));
    EXPECT_EQ(m_server->authAnswers, (std::vector<int32_t>{Store::kBeginAuthOk}));
    EXPECT_TRUE(m_server->proofMatched);
    EXPECT_EQ(m_world.width, 4);
    EXPECT_EQ(m_world.cells[0].front, 5);
    EXPECT_EQ(m_client->GetPlayers().size(), 2u);

    // The broker goes: the client hears of a failed session with its server.
    m_games.Broker().Stop();
    ASSERT_TRUE(RunUntil([&] { return m_client->GetState() != HLK_ClientState::kPlaying; }));
    EXPECT_EQ(m_client->GetConnectionStatus(), HLK_Connection::kNone);
    EXPECT_EQ(m_host.chat.back(), u"|[server_lost]");
    EXPECT_TRUE(m_host.boxes.empty());
    EXPECT_EQ(m_host.shutdowns, 0);
}

TEST_F(HlkClientLoopbackTest, TheWorldsObjectMessagesARelayingServerSendsReachTheWorld)
{
    m_client->Connect(m_hostGame->GetLoggedOnUser(), false);
    ASSERT_TRUE(RunUntil([&] { return m_client->GetState() == HLK_ClientState::kPlaying; }));
    std::vector<uint8_t> placed = Msg(23, 20);
    Put32(placed, 1, 2);
    Put32(placed, 5, 1);
    Put32(placed, 9, 3);
    placed[13] = 1;
    Put32(placed, 16, static_cast<uint32_t>(-1));
    std::vector<uint8_t> entity = Msg(34, 83);
    Put64(entity, 5, 0x61);
    PutF(entity, 17, 30.0f);
    Put32(entity, 29, 1);
    std::vector<uint8_t> sample = Msg(35, 21);
    Put64(sample, 1, 0x62);
    std::vector<uint8_t> water = Msg(20, 13);
    Put32(water, 1, 1);
    std::vector<uint8_t> move = Msg(93, 17);
    Put32(move, 1, 3);
    // One of them from beyond the grid, dropped by its handler.
    std::vector<uint8_t> outside = placed;
    Put32(outside, 1, 40);
    for (const auto* message : {&placed, &entity, &sample, &water, &move, &outside})
        m_server->Send(*message);
    ASSERT_TRUE(RunUntil([&] { return !m_world.instanceMessages.empty(); }));
    ASSERT_EQ(m_world.placements.size(), 1u);
    EXPECT_EQ(m_world.placements[0].x, 2);
    EXPECT_EQ(m_world.placements[0].blockIndex, 3);
    EXPECT_EQ(m_world.itemRemovals, (std::vector<uint64_t>{0x61}));
    EXPECT_EQ(m_world.samples, (std::vector<std::pair<uint64_t, uint32_t>>{{0x62, 21}}));
    EXPECT_EQ(m_world.waterEffects.size(), 1u);
    EXPECT_TRUE(NetNotifyFlag);
}
