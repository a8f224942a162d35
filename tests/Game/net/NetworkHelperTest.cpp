// The network door: routes by live layer, the send flag, message 40, the role answers, colours and
// the players' views.
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/GameSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
struct RolesLobby : NetworkHelper::IOlderLobbyRoles
{
    bool closed = false;
    // The value 1 gives the local player authority in an older session, and 0 withholds it.
    uint32_t options = 0;
    bool IsClosed() const override { return closed; }
    bool IsLocalPlayer(int32_t slot) const override { return slot == 1; }
    int32_t GetLocalPlayerIndex() const override { return 1; }
    std::array<int32_t, 3> GetColor() const override { return {1, 2, 3}; }
    uint32_t GetOptionFlags() const override { return options; }
};

// A game of the second network layer.
struct HelperSecondLayerGame : GameSession::ISource
{
    // SendGameEvent depends on this answer: with no game source set, it queues nothing even when a
    // client queue is live. The remaining methods give empty or false answers.
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// The defaulted comparison lets whole vectors of these be checked at once, so order and count are
// tested along with id and type.
struct Routed
{
    uint8_t id;
    int32_t type;
    bool operator==(const Routed&) const = default;
};

// Draining also empties the queue, so a test can reuse it for its next case without leftovers.
std::vector<Routed> Drain(NetMessages::Queue& queue)
{
    std::vector<Routed> sent;
    queue.Drain([&sent](const uint8_t* data, uint32_t, int32_t type) { sent.push_back({data[0], type}); });
    return sent;
}

class NetworkHelperTest : public ::testing::Test
{
protected:
    // The helper holds bare pointers to the two member queues, so they are removed before the
    // fixture goes away. Its own queue outlives the test and is cleared, since a message sent or
    // pushed with no drain would still be there for the next one.
    void TearDown() override
    {
        NetworkHelper::SetHlkServerQueue(nullptr);
        NetworkHelper::SetHlkClientQueue(nullptr);
        NetworkHelper::SetOlderLobby(nullptr);
        NetworkHelper::SetHlkClientColor(NetworkHelper::kWhite);
        NetworkHelper::SetLocalPlayerIndex(-1);
        NetworkHelper::SetCellOwnerReader(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetworkHelper::GetQueue().Clear();
    }
    NetMessages::Queue m_server;
    NetMessages::Queue m_client;
};
} // namespace

TEST_F(NetworkHelperTest, RoutesToTheFirstLiveLayerWithTheSameFlag)
{
    struct Case
    {
        bool server;
        bool client;
        // Which queue takes it: 0 server, 1 client, 2 the helper's own.
        int taker;
    };
    // The order is server, client, own queue. With both layers live the server's queue takes the
    // message alone.
    for (const Case c : {Case{true, true, 0}, Case{true, false, 0}, Case{false, true, 1}, Case{false, false, 2}})
    {
        SCOPED_TRACE(c.taker);
        NetworkHelper::SetHlkServerQueue(c.server ? &m_server : nullptr);
        NetworkHelper::SetHlkClientQueue(c.client ? &m_client : nullptr);
        NetworkHelper::SendMessage(NetMessages::MakeMessage(35, 21), true);
        NetworkHelper::SendMessage(NetMessages::MakeMessage(58, 35), false);
        NetMessages::Queue* queues[] = {&m_server, &m_client, &NetworkHelper::GetQueue()};
        // All three queues are drained, so a message copied into a second queue fails the case as
        // surely as one sent to the wrong place.
        for (int q = 0; q < 3; ++q)
        {
            const std::vector<Routed> sent = Drain(*queues[q]);
            // The flag set goes out unreliable (type 0), clear reliable (the last one type 2).
            const std::vector<Routed> expected =
                q == c.taker ? std::vector<Routed>{{35, 0}, {58, 2}} : std::vector<Routed>{};
            EXPECT_EQ(sent, expected);
        }
    }
}

TEST_F(NetworkHelperTest, TheRecordOfSentMessagesKeepsTheNewestAndEveryMessageStillGoesOut)
{
    NetworkHelper::GetSentMessages().clear();
    NetworkHelper::SetHlkServerQueue(&m_server);
    // Ten past the limit, so the record has to drop old entries during the loop.
    const uint32_t count = static_cast<uint32_t>(NetworkHelper::kSentRecordLimit) + 10;
    uint8_t message[5] = {4, 0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        // The counter goes in right after the id byte, and the check below reads it back from the
        // same offset to tell which messages were kept.
        NetMessages::PutU32(message + 1, i);
        // Here true means reliable, as the reliable count below shows. In the overload that takes
        // a Buffer, true means unreliable, so the flag must be turned round when a call moves from
        // one to the other.
        NetworkHelper::SendMessage(message, sizeof message, true);
        ASSERT_LE(NetworkHelper::GetSentMessages().size(), NetworkHelper::kSentRecordLimit) << i;
    }
    EXPECT_EQ(m_server.ReliableCount(), count);
    const std::vector<NetworkHelper::SentMessage>& kept = NetworkHelper::GetSentMessages();
    ASSERT_FALSE(kept.empty());
    // The newest in the order sent, ending with the last one.
    const uint32_t first = count - static_cast<uint32_t>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(NetMessages::GetU32(kept[i].bytes.data() + 1), first + i) << i;
    NetworkHelper::GetSentMessages().clear();
    m_server.Clear();
}

TEST_F(NetworkHelperTest, TheRecordOfGameEventsKeepsTheNewestAndEveryEventStillGoesOut)
{
    NetworkHelper::GetSentGameEvents().clear();
    HelperSecondLayerGame game;
    // Events leave through SendGameEvent only in a networked game, so the source has to be in
    // place before the loop.
    GameSession::SetSource(&game);
    NetworkHelper::SetHlkClientQueue(&m_client);
    const int32_t count = static_cast<int32_t>(NetworkHelper::kSentRecordLimit) + 10;
    for (int32_t i = 0; i < count; ++i)
    {
        NetworkHelper::SendGameEvent(3, 1.0f, 2.0f, i);
        ASSERT_LE(NetworkHelper::GetSentGameEvents().size(), NetworkHelper::kSentRecordLimit) << i;
    }
    EXPECT_EQ(m_client.ReliableCount(), static_cast<size_t>(count));
    const std::vector<NetworkHelper::SentGameEvent>& kept = NetworkHelper::GetSentGameEvents();
    ASSERT_FALSE(kept.empty());
    // The newest in the order sent, ending with the last one.
    const int32_t first = count - static_cast<int32_t>(kept.size());
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(kept[i].value, first + static_cast<int32_t>(i)) << i;
    NetworkHelper::GetSentGameEvents().clear();
    // The game is a local object, so the session must drop its pointer before this scope ends.
    GameSession::SetSource(nullptr);
    m_client.Clear();
}

TEST_F(NetworkHelperTest, PushBypassesTheLiveLayers)
{
    NetworkHelper::SetHlkServerQueue(&m_server);
    // SendMessage would hand both messages to the live server queue. Push puts them in the
    // helper's own queue, with the flag meaning the same: false reliable, true unreliable.
    NetworkHelper::Push(NetMessages::MakeMessage(53, 2), false);
    NetworkHelper::Push(NetMessages::MakeMessage(44, 22), true);
    EXPECT_EQ(m_server.ReliableCount() + m_server.UnreliableCount(), 0u);
    EXPECT_EQ(NetworkHelper::GetQueue().ReliableCount(), 1u);
    EXPECT_EQ(NetworkHelper::GetQueue().UnreliableCount(), 1u);
}

TEST_F(NetworkHelperTest, GameEventsGoOnlyInANetworkedGameAndHostEventsOnlyToTheServer)
{
    NetworkHelper::SetHlkClientQueue(&m_client);
    NetworkHelper::SendGameEvent(10, 3.0f, 4.0f, 0);
    EXPECT_EQ(m_client.ReliableCount(), 0u) << "single play sends no event";
    // The live client queue is no fallback for host events: without a server queue the event is
    // dropped.
    NetworkHelper::HostSendGameEvent(4, 1.0f, 2.0f, 0);
    EXPECT_EQ(m_client.ReliableCount(), 0u) << "no server lives";

    NetworkHelper::SetHlkServerQueue(&m_server);
    // This test sets no game source, so a host event needs a server queue but no networked
    // session.
    NetworkHelper::HostSendGameEvent(4, 1.5f, -2.0f, 7);
    EXPECT_EQ(m_client.ReliableCount(), 0u);
    std::vector<NetworkHelper::SentGameEvent> events;
    m_server.Drain([&events](const uint8_t* data, uint32_t size, int32_t type) {
        EXPECT_EQ(size, 17u);
        EXPECT_NE(type, 0);
        NetworkHelper::SentGameEvent event;
        // A failed ASSERT leaves just this lambda, not the test. The event is then not added, and
        // the size check after the drain stops the test.
        ASSERT_TRUE(NetworkHelper::ReadGameEvent(data, size, event));
        events.push_back(event);
    });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, 4);
    EXPECT_EQ(events[0].x, 1.5f);
    EXPECT_EQ(events[0].y, -2.0f);
    EXPECT_EQ(events[0].value, 7);
}

TEST_F(NetworkHelperTest, AReceivedGameEventIsCheckedBeforeItIsRead)
{
    NetMessages::Buffer good = NetworkHelper::BuildGameEvent(11, 5.0f, 6.0f, 3);
    NetworkHelper::SentGameEvent event;
    EXPECT_TRUE(NetworkHelper::ReadGameEvent(good.data(), good.size, event));
    // The whole message is 17 bytes, so 16 is the longest length that must still be refused.
    EXPECT_FALSE(NetworkHelper::ReadGameEvent(good.data(), 16, event)) << "short";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const float bad : {nan, inf})
    {
        // The bad number goes into x first and then into y with x finite, so a check of one
        // coordinate alone would not pass.
        NetMessages::Buffer message = NetworkHelper::BuildGameEvent(11, bad, 6.0f, 3);
        EXPECT_FALSE(NetworkHelper::ReadGameEvent(message.data(), message.size, event));
        message = NetworkHelper::BuildGameEvent(11, 1.0f, bad, 3);
        EXPECT_FALSE(NetworkHelper::ReadGameEvent(message.data(), message.size, event));
    }
    // Changing the id spoils the good message itself, so this comes after the checks that need it
    // whole.
    good.bytes[0] = 41;
    EXPECT_FALSE(NetworkHelper::ReadGameEvent(good.data(), good.size, event));
}

// A host also runs a client, so it is an HLK client but not a remote one. A joined client has
// authority too. Only an open older lobby can withhold it, and a closed lobby answers as if there
// were none.
TEST_F(NetworkHelperTest, RoleAnswersAloneOnAHostOnAJoinedClientAndInAnOlderSession)
{
    RolesLobby lobby;
    struct Case
    {
        const char* name;
        bool server, client, hasLobby, lobbyClosed;
        uint32_t lobbyOptions;
        bool host, remote, hlkClient, authority, slot1Local;
        int32_t index;
        NetworkHelper::Colour colour;
    };
    const NetworkHelper::Colour own = {9, 8, 7};
    const Case cases[] = {
        {"alone", false, false, false, false, 0, false, false, false, true, false, -1, NetworkHelper::kWhite},
        {"host", true, true, false, false, 0, true, false, true, true, false, 3, own},
        {"joined", false, true, false, false, 0, false, true, true, true, false, 3, own},
        {"older with authority", false, false, true, false, 1, false, false, false, true, true, 1, {1, 2, 3}},
        {"older without", false, false, true, false, 0, false, false, false, false, true, 1, {1, 2, 3}},
        {"older closed", false, false, true, true, 0, false, false, false, true, false, -1, NetworkHelper::kWhite},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetworkHelper::SetHlkServerQueue(c.server ? &m_server : nullptr);
        NetworkHelper::SetHlkClientQueue(c.client ? &m_client : nullptr);
        NetworkHelper::SetLocalPlayerIndex(c.client ? 3 : -1);
        // The colour is set in every case, even where no client lives, so the white expected there
        // shows that it counts only while a client queue is set.
        NetworkHelper::SetHlkClientColor(own);
        lobby.closed = c.lobbyClosed;
        lobby.options = c.lobbyOptions;
        NetworkHelper::SetOlderLobby(c.hasLobby ? &lobby : nullptr);
        EXPECT_EQ(NetworkHelper::IsHost(), c.host);
        EXPECT_EQ(NetworkHelper::IsRemoteClient(), c.remote);
        EXPECT_EQ(NetworkHelper::IsHLKClient(), c.hlkClient);
        EXPECT_EQ(NetworkHelper::HasAuthority(), c.authority);
        EXPECT_EQ(NetworkHelper::IsLocalPlayer(1), c.slot1Local);
        EXPECT_EQ(NetworkHelper::GetLocalPlayerIndex(), c.index);
        EXPECT_EQ(NetworkHelper::GetLocalPlayerColor(), c.colour);
        // The client's index is 3 while the lobby stub claims slot 1, so the two sources of the
        // answer cannot be mistaken for each other.
        if (c.client)
        {
            EXPECT_TRUE(NetworkHelper::IsLocalPlayer(3));
        }
    }
}

TEST_F(NetworkHelperTest, CellColoursFollowTheOwnerIndexAndOutsideTheGridIsIndexZero)
{
    EXPECT_EQ(NetworkHelper::GetPlayerColorAt(0, 0), (NetworkHelper::Colour{255, 35, 35}));
    // The reader sets the upper four bits to show that they are ignored: for x = 2 it returns
    // 0xF2, and the colour is that of index 2.
    NetworkHelper::SetCellOwnerReader([](int32_t x, int32_t) { return x < 0 ? 0 : 0xF0 | x; });
    EXPECT_EQ(NetworkHelper::GetPlayerColorAt(-5, 0), (NetworkHelper::Colour{255, 35, 35}));
    EXPECT_EQ(NetworkHelper::GetPlayerColorAt(2, 0), (NetworkHelper::Colour{30, 115, 255}));
    EXPECT_EQ(NetworkHelper::GetPlayerColorAt(10, 0), NetworkHelper::kWhite);
    EXPECT_EQ(NetworkHelper::GetPlayerColorAt(15, 0), (NetworkHelper::Colour{220, 180, 20}));
}

TEST_F(NetworkHelperTest, ViewsContainPointsWithinTheFactorInclusive)
{
    EXPECT_FALSE(NetworkHelper::IsInPlayerView({0.0f, 0.0f}, 0.55f)) << "no views, nothing in view";
    // The view is centred on (100, 100), 200 wide and 100 high. With the factor 0.5 it reaches 100
    // to each side and 50 up and down, so (200, 150) lies on the corner and counts, while 200.5 or
    // 150.5 is just outside.
    NetworkHelper::GetPlayerViews().push_back({0, 100.0f, 100.0f, 200.0f, 100.0f});
    struct Case
    {
        vec2f point;
        bool inside;
    };
    for (const Case c : {Case{{200.0f, 150.0f}, true}, Case{{200.5f, 100.0f}, false}, Case{{100.0f, 150.5f}, false},
                         Case{{0.0f, 50.0f}, true}})
        EXPECT_EQ(NetworkHelper::IsInPlayerView(c.point, 0.5f), c.inside) << c.point.x << "," << c.point.y;
}
