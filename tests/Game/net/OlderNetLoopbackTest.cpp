// The older layer between two games over the loopback broker (two games in one process): the
// host's end built from its member list, the joining end knowing the host; both reach PLAYING on
// the same world and level, and a lost broker reaches the joining end as a failed session with
// its host.
#include "tests/Game/net/OlderNetFixture.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

using namespace oldnettest;

namespace
{
class OlderNetLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_games.started);
        m_hostGame = m_games.Join("Host");
        m_annGame = m_games.Join("Ann");
        ASSERT_TRUE(m_hostGame && m_annGame);
        ASSERT_TRUE(m_games.PumpUntil([&] { return m_annGame->GetPeers().size() == 1; }));
        m_recording.world = &m_world;
        m_world.blocks = {{0xB000u, 0}, {0xB001u, 1}, {0xB002u, 2}};
        IHLK_ClientHost::Set(&m_recording);
        IMatchNetHost::Set(&m_match);
        MatchKind = MatchStatistics::kMatchWar;
        MatchStatistics::Reset();
        Lobby::CreateInstance();
    }
    void TearDown() override
    {
        m_client.reset();
        m_server.reset();
        Lobby::DestroyInstance();
        IMatchNetHost::Set(nullptr);
        IHLK_ClientHost::Set(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        MatchKind = MatchStatistics::kMatchNone;
        MatchStatistics::Reset();
    }
    // Frames of both games, each acting as itself, until done or the time is up.
    bool RunUntil(const std::function<bool()>& done)
    {
        return m_games.PumpUntil([&] {
            m_games.ActAs(m_hostGame);
            if (m_server)
                m_server->Update(0.05f);
            m_games.ActAs(m_annGame);
            if (m_client)
                m_client->Update(0.05f);
            Store::RunCallbacks();
            return done();
        });
    }

    testsupport::LoopbackGames m_games{1000};
    Store::LoopbackStoreBackend* m_hostGame = nullptr;
    Store::LoopbackStoreBackend* m_annGame = nullptr;
    hlktest::RecordingHost m_recording;
    hlktest::FixtureWorld m_world;
    FakeMatchHost m_match;
    std::unique_ptr<MatchServerLink> m_server;
    std::unique_ptr<MatchClientLink> m_client;
};
} // namespace

TEST_F(OlderNetLoopbackTest, BothReachPlayingOnTheSameWorldAndALostBrokerIsALostHost)
{
    m_match.MakeWorld(12, 8, 3);
    m_match.extras.startCells = {{1, 3}, {10, 3}};
    // The level's records: the biome level's values travel with the world.
    m_match.extras.levelValues = {41, 42, 43};
    const uint64_t host = m_hostGame->GetLoggedOnUser();
    const uint64_t ann = m_annGame->GetLoggedOnUser();
    m_games.ActAs(m_hostGame);
    m_server = std::make_unique<MatchServerLink>();
    m_server->SetUpFromMembers({host, ann});
    m_server->WelcomePlayers();
    m_server->Start();
    m_games.ActAs(m_annGame);
    m_client = std::make_unique<MatchClientLink>(host);
    m_client->Start();
    ASSERT_TRUE(RunUntil(
        [&] { return m_server->GetState() == INetwork::kPlaying && m_client->GetState() == INetwork::kPlaying; }));
    EXPECT_EQ(m_client->GetServer(), host);
    EXPECT_EQ(m_client->GetLocalPlayerSlot(), 1);
    ASSERT_EQ(m_world.width, 12);
    ASSERT_EQ(m_world.height, 8);
    for (size_t i = 0; i < m_world.cells.size(); ++i)
        EXPECT_EQ(m_world.cells[i].front, m_match.cells[i].front) << i;
    EXPECT_EQ(m_match.levelValues, (std::vector<std::pair<int32_t, int32_t>>{{0, 41}, {1, 42}, {2, 43}}));
    EXPECT_EQ(m_world.home.first, 10);

    // A counter's total reaches the partner's copy within the match.
    NetworkHelper::Push(NetMessages::CopyMessage(std::vector<uint8_t>{57, 2, 0x00, 0x00, 0x40, 0x40}.data(), 6), false);
    ASSERT_TRUE(RunUntil([&] { return MatchStatistics::Get(9) == 3.0f; }));

    // The broker goes: the joining player hears of a failed session with its host.
    m_games.Broker().Stop();
    ASSERT_TRUE(RunUntil([&] { return !m_client->IsRunning(); }));
    EXPECT_EQ(m_client->GetServer(), 0u);
    EXPECT_TRUE(MatchOverFlag) << "a war match ends with its partner";
    EXPECT_FALSE(m_recording.banners.empty());
    EXPECT_EQ(m_recording.banners.back(), u"[Disconnect]");
}
