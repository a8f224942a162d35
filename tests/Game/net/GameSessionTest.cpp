// The session's role queries: every network role read from a stand-in source, and the answers
// when no game runs.
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Stands in for a running game. Each override hands back the public field behind it at the moment
// of the call, so a test changes a field and the next GameSession query sees it, with no second
// SetSource. The defaults describe a game played alone with no peers and every switch off.
struct FakeSource final : GameSession::ISource
{
    int32_t mode = GameSession::kNetworkAlone;
    GameSession::Peers peers;
    bool biome = false;
    bool fullLight = false;
    bool pointerLightOff = false;
    bool crasher = false;

    int32_t GetNetworkMode() const override { return mode; }
    GameSession::Peers GetPeers() const override { return peers; }
    bool IsBiomeLevel() const override { return biome; }
    bool IsFullLight() const override { return fullLight; }
    bool IsPointerLightOff() const override { return pointerLightOff; }
    bool IsCrasherMode() const override { return crasher; }
};

class GameSessionTest : public ::testing::Test
{
protected:
    // GameSession gets the address of a fixture member, so the pointer must be taken back in
    // TearDown, before the fixture and its source are destroyed.
    void SetUp() override { GameSession::SetSource(&source); }
    void TearDown() override
    {
        GameSession::SetSource(nullptr);
        // The local player index lives outside the fixture. Without this reset, the 2 set by the
        // cell test would still be in place for whichever test runs next.
        NetworkHelper::SetLocalPlayerIndex(-1);
    }
    FakeSource source;
};
} // namespace

TEST(GameSession, WithoutAGameItIsPlayedAloneOnNoBiome)
{
    // This test has no fixture, so it clears the source itself and does not depend on what ran
    // before it.
    GameSession::SetSource(nullptr);
    EXPECT_FALSE(GameSession::IsRunning());
    EXPECT_EQ(GameSession::GetNetworkMode(), GameSession::kNetworkAlone);
    EXPECT_FALSE(GameSession::IsNetworkGame());
    EXPECT_FALSE(GameSession::IsNetworkPeerWithoutLobby());
    EXPECT_FALSE(GameSession::IsNetworkPeerWithLobby());
    EXPECT_FALSE(GameSession::HasOlderLobby());
    EXPECT_FALSE(GameSession::HasNetworkServer());
    EXPECT_FALSE(GameSession::IsBiome());
    EXPECT_FALSE(GameSession::IsFullLight());
    EXPECT_FALSE(GameSession::IsPointerLightOff());
    EXPECT_FALSE(GameSession::IsCrasherMode());
    EXPECT_TRUE(GameSession::ActsAtAnyCell());
    EXPECT_TRUE(GameSession::CanActAtCellOf(3));
}

// Mode 1 is a network game only while the older lobby is in a match, so the waiting room still
// acts at any cell. Mode 2 is one by itself: with its client gone it has neither peer role, yet
// stays bound to its own cells.
TEST_F(GameSessionTest, RolesOfEveryNetworkMode)
{
    using P = GameSession::Peers;
    struct Case
    {
        const char* what;
        int32_t mode;
        P peers;
        // IsNetworkGame, IsNetworkPeerWithoutLobby, IsNetworkPeerWithLobby, ActsAtAnyCell.
        std::array<bool, 4> expected;
    };
    // Peers: olderLobby, olderLobbyInGame, olderLobbyWorldOwner, client, clientHasLobby, server.
    // clang-format off
    const Case cases[] = {
        {"alone", 0, P{}, {false, false, false, true}},
        {"alone beside a stale lobby in a match", 0, P{true, true, true, false, false, false}, {false, false, false, true}},
        {"older lobby, joined peer", 1, P{true, true, false, false, false, false}, {true, true, false, false}},
        {"older lobby, world owner", 1, P{true, true, true, false, false, false}, {true, false, true, false}},
        {"older lobby, waiting room", 1, P{true, false, true, false, false, false}, {false, false, false, true}},
        {"older lobby gone", 1, P{}, {false, false, false, true}},
        {"second layer, joined client", 2, P{false, false, false, true, false, false}, {true, true, false, false}},
        {"second layer, host with lobby", 2, P{false, false, false, true, true, true}, {true, false, true, false}},
        {"second layer, client gone", 2, P{false, false, false, false, false, true}, {true, false, false, false}},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        source.mode = c.mode;
        source.peers = c.peers;
        EXPECT_EQ(GameSession::IsNetworkGame(), c.expected[0]);
        EXPECT_EQ(GameSession::IsNetworkPeerWithoutLobby(), c.expected[1]);
        EXPECT_EQ(GameSession::IsNetworkPeerWithLobby(), c.expected[2]);
        EXPECT_EQ(GameSession::ActsAtAnyCell(), c.expected[3]);
        // These two follow the peers alone, whatever the mode: the stale lobby row has mode 0 and
        // is no network game, but must still report its older lobby.
        EXPECT_EQ(GameSession::HasOlderLobby(), c.peers.olderLobby);
        EXPECT_EQ(GameSession::HasNetworkServer(), c.peers.server);
    }
}

TEST_F(GameSessionTest, ANetworkedPeerActsOnlyAtItsOwnPlayersCells)
{
    source.mode = GameSession::kNetworkSecondLayer;
    NetworkHelper::SetLocalPlayerIndex(2);
    EXPECT_TRUE(GameSession::CanActAtCellOf(2));
    EXPECT_FALSE(GameSession::CanActAtCellOf(1));
    EXPECT_FALSE(GameSession::CanActAtCellOf(-1));
    // The local index is still 2, yet player 1's cell is now allowed: playing alone lifts the
    // owner check.
    source.mode = GameSession::kNetworkAlone;
    EXPECT_TRUE(GameSession::CanActAtCellOf(1));
}

TEST_F(GameSessionTest, ModesAndTheBiomeComeFromTheSource)
{
    EXPECT_TRUE(GameSession::IsRunning());
    source.biome = true;
    source.crasher = true;
    EXPECT_TRUE(GameSession::IsBiome());
    EXPECT_TRUE(GameSession::IsCrasherMode());
    // Asked while biome and crasher are already on, so a query that reads the wrong flag shows up
    // here.
    EXPECT_FALSE(GameSession::IsFullLight());
    source.fullLight = true;
    source.pointerLightOff = true;
    EXPECT_TRUE(GameSession::IsFullLight());
    EXPECT_TRUE(GameSession::IsPointerLightOff());
}
