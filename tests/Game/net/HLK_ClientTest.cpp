// The second layer's client: the handshake up to play, refusals, timeouts, leaving, the latency
// probe, the frame's batches, the connect request byte by byte, the host's rule and the checks of
// what arrives.
#include "tests/Game/net/HlkClientFixture.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Precipitation.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Listener.h"
#include "Source/Game/net/HLK_MonstersWaves.h"
#include "Source/Game/net/HLK_ServerMessages.h"
#include "Source/Game/world/World.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace hlktest;

namespace
{
// Runs act with a counting listener attached and returns how often the named global event was
// raised meanwhile. Events raised before the call are not counted, so whatever should be measured
// has to happen inside act.
int CountEvents(const char* name, std::function<void()> act)
{
    // The counter is both the listener's target and the key it is removed by. On takes no
    // arguments, matching the void() signature given to Container below.
    struct Counter
    {
        int count = 0;
        void On() { ++count; }
    } counter;
    AddGlobalEventListener(HashString(name), {new Container<Counter, void()>(&counter, &Counter::On), &counter});
    act();
    // The counter lives on this stack frame, so its listener has to go before the return; an event
    // raised later would otherwise call into a dead object.
    RemoveGlobalEventListeners(&counter);
    return counter.count;
}
} // namespace

// Plays a complete join against the scripted server and then checks it from three sides: what the
// server received, what the client and host recorded, and what arrived in the world. The tail of
// the test reuses the joined client to send two further player records.
TEST_F(HlkClientTest, HandshakeAndWorldReachPlayingOnBothSides)
{
    m_client->SetPassword("hunter2");
    // Both sides need the same password, because the server's proofMatched flag is checked further
    // down.
    m_server->script.password = "hunter2";
    m_client->Connect(m_serverId, false);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnecting);
    Run(6);

    // The server saw 64, 65, 69 and the states 3, 6 and 7.
    const std::vector<uint8_t> ids = m_server->Ids();
    // An assertion rather than an expectation: the next line builds a range from begin() to
    // begin() + 2, which would run past the end of a shorter list.
    ASSERT_GE(ids.size(), 4u);
    // The order is checked just for the first two messages, 70 ahead of 64. For 65 and 69 their
    // presence is enough, so other messages may lie between them.
    EXPECT_EQ(std::vector<uint8_t>(ids.begin(), ids.begin() + 2), (std::vector<uint8_t>{70, 64}));
    EXPECT_NE(std::find(ids.begin(), ids.end(), 65), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), 69), ids.end());
    EXPECT_EQ(m_server->clientStates, (std::vector<int32_t>{3, 6, 7}));
    EXPECT_EQ(m_server->authAnswers, (std::vector<int32_t>{Store::kBeginAuthOk}));
    EXPECT_TRUE(m_server->proofMatched);

    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
    EXPECT_EQ(m_client->GetConnectionStatus(), HLK_Connection::kJoined);
    EXPECT_EQ(m_client->GetOwnSlot(), 3);
    // The colour is not sent separately here: it is the table's entry at the granted slot, so slot
    // 3 gives kPlayerColours[3].
    EXPECT_EQ(m_client->GetOwnColour(), NetworkHelper::kPlayerColours[3]);
    EXPECT_EQ(NetworkHelper::GetLocalPlayerIndex(), 3);
    EXPECT_EQ(m_host.worldsStarted, 1);
    EXPECT_EQ(m_host.tutorials, (std::vector<std::string>{"begin_hlk"}));
    // The player list from the two 73s, the join notice from 71.
    ASSERT_EQ(m_client->GetPlayers().size(), 2u);
    EXPECT_EQ(m_client->GetPlayers()[0].name, u"Host");
    EXPECT_TRUE(m_client->GetPlayers()[0].host);
    EXPECT_EQ(m_client->GetPlayers()[1].colour, 3);
    EXPECT_EQ(m_client->GetPlayers()[1].level, 4);
    EXPECT_EQ(m_host.chat.front(), u"|[hlk_connected]");

    // The world: 4 by 3, the server's block 0 is the local 5, its block 1 (unknown here) and 7
    // (outside the table) are none.
    ASSERT_EQ(m_world.width, 4);
    ASSERT_EQ(m_world.height, 3);
    EXPECT_EQ(m_world.cells[0].front, 5);
    EXPECT_EQ(m_world.cells[1].front, -1);
    EXPECT_EQ(m_world.cells[2].front, -1);
    EXPECT_EQ(m_world.cells[3].front, 5);
    EXPECT_EQ(m_world.cells[0].back, -1);
    EXPECT_EQ(m_world.background[0].backgroundId, 5);
    ASSERT_EQ(m_world.regions.size(), 1u);
    EXPECT_EQ(m_world.regions[0], (std::array<float, 5>{0.0f, 5.0f, 10.0f, 20.0f, 2.0f}));
    EXPECT_EQ(m_world.portals, (std::vector<std::pair<int32_t, int32_t>>{{2, 1}}));
    EXPECT_EQ(m_world.trees, (std::vector<uint64_t>{0x55}));
    EXPECT_EQ(m_world.dayPhase, 2);
    EXPECT_FLOAT_EQ(m_world.dayTime, 33.0f);
    EXPECT_EQ(m_world.shop, (std::pair<int32_t, int32_t>{3, 1}));
    EXPECT_EQ(m_world.home, (std::pair<int32_t, int32_t>{1, 2}));
    EXPECT_EQ(m_client->GetServerInfo().maxDwarfs, 7);
    EXPECT_EQ(m_client->GetServerInfo().respawnTime, 45);
    ASSERT_EQ(m_host.applied.size(), 1u);
    EXPECT_FALSE(m_host.applied[0].host);
    EXPECT_EQ(m_host.worldComplete, (std::vector<bool>{false}));
    // The world's ready step runs with the send switch off; afterwards it is on again.
    EXPECT_FALSE(m_host.sendSwitchAtComplete);
    EXPECT_TRUE(NetNotifyFlag);

    // A later player list begins with a record that carries the first-record flag: it replaces
    // the list; a record without the flag joins it.
    ASSERT_EQ(m_client->GetPlayerInfos().size(), 2u);
    // The joined list holds two records. Solo carries the flag and cuts the list to itself, then
    // Duo makes it two again; had Solo merely been appended, the size below would be 4 and Host
    // would still come first.
    for (const auto& [name, first] : {std::pair<const char*, bool>{"Solo", true}, {"Duo", false}})
    {
        std::vector<uint8_t> record = Msg(73, 270);
        // The copy leaves out the NUL; the name is ended by the bytes of the field behind it. Byte
        // 251 holds the first-record flag and bytes 260 to 263 the slot.
        std::copy(name, name + std::strlen(name), record.begin() + 1);
        record[251] = first ? 1 : 0;
        Put32(record, 260, first ? 6 : 7);
        FromServer(record);
    }
    ASSERT_EQ(m_client->GetPlayerInfos().size(), 2u);
    EXPECT_EQ(m_client->GetPlayerInfos()[0].name, "Solo");
    EXPECT_EQ(m_client->GetPlayerInfos()[1].name, "Duo");
    ASSERT_EQ(m_client->GetPlayers().size(), 2u);
    // The list shows the slot as the player's colour number, so the 6 written at byte 260 comes
    // back here.
    EXPECT_EQ(m_client->GetPlayers()[0].colour, 6);
}

// The slot is kept in NetworkHelper, outside the client, so destroying the client has to put it
// back to -1. Otherwise the game would go on as player 3 of a session that is gone.
TEST_F(HlkClientTest, TheLocalPlayerIsAloneAgainOnceTheClientGoes)
{
    Join();
    EXPECT_EQ(NetworkHelper::GetLocalPlayerIndex(), 3);
    HLK_Client::DestroyInstance();
    EXPECT_EQ(NetworkHelper::GetLocalPlayerIndex(), -1);
    EXPECT_EQ(NetworkHelper::GetLocalPlayerColor(), NetworkHelper::kWhite);
    // The destroyed instance is still what m_client points at, so a new one is made before the
    // test hands back to the fixture.
    m_client = HLK_Client::CreateInstance();
}

// Sends message 68 with slot 3 again after the join. A client that handled it as a new grant would
// start a second world or answer the server, so the world count has to stay at the 1 from the
// join.
TEST_F(HlkClientTest, ARepeatedGrantOfTheSameSlotChangesNothing)
{
    Join();
    std::vector<uint8_t> granted = Msg(68, 5);
    Put32(granted, 1, 3);
    FromServer(granted);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(m_host.worldsStarted, 1);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
}

TEST_F(HlkClientTest, EachRefusalShowsItsReasonAndFailsTheJoin)
{
    // Each case pairs the refusal's reason code with the chat text expected. Codes 0 and 2 share a
    // text, and 6 has none. The -1 is not sent itself: it marks the case of a code outside the
    // table, for which 999 goes out.
    const struct
    {
        int32_t reason;
        const char16_t* text;
    } cases[] = {
        {0, u"[server_lost]"},
        {1, u"[server_full]"},
        {2, u"[server_lost]"},
        {3, u"[server_kick]"},
        {4, u"[server_ban]"},
        {5, u"[server_pass_incorrect]"},
        {6, u""},
        {-1, u""},
    };
    // The same client goes through the cases one after the other, which works because each refusal
    // ends in kIdle with the server id cleared. Chat and banners are emptied each time so that one
    // case's lines cannot satisfy the next.
    for (const auto& c : cases)
    {
        m_host.chat.clear();
        m_host.banners.clear();
        m_server->script.refuseReason = c.reason < 0 ? 999 : c.reason;
        m_client->Connect(m_serverId, false);
        // Connect is called before the counting starts, so the one event counted comes from the
        // four frames in which the refusal is received and handled.
        int failures = CountEvents("Hearthlink_ConnectionFailure", [&] { Run(4); });
        EXPECT_EQ(m_client->GetState(), HLK_ClientState::kIdle) << c.reason;
        EXPECT_EQ(m_client->GetConnectionStatus(), HLK_Connection::kNone) << c.reason;
        EXPECT_EQ(m_client->GetServerStoreId(), 0u) << c.reason;
        ASSERT_FALSE(m_host.chat.empty()) << c.reason;
        // The bar separates sender and text; a refusal has no sender, so the line begins with it.
        // For a code without a text the bar is the whole line.
        EXPECT_EQ(m_host.chat[0], std::u16string(u"|") + c.text) << c.reason;
        // Disconnect's notice: the request was sent, so the connection counted.
        EXPECT_EQ(failures, 1) << c.reason;
        EXPECT_EQ(m_host.banners.back(), u"[server_lost]") << c.reason;
        // The host's count is not cleared between the cases, so 0 here means that none of the
        // refusals so far has started a world.
        EXPECT_EQ(m_host.worldsStarted, 0);
    }
}

// The clock is moved by hand around each limit. Both halves use one client: the first failure has
// to run through to kIdle before the second join can begin.
TEST_F(HlkClientTest, TheHandshakeAndTheWorldTimeOut)
{
    // No answer to 64: after 60 s the client gives up.
    m_server->script.answerHello = false;
    m_client->Connect(m_serverId, false);
    // The frame below is run with a step of 0, so the time comes from this addition: 59.9 s is
    // still waiting, and the further 0.2 s makes 60.1 s, just over the limit.
    m_host.engineTime += 59.9f;
    Run(1, 0.0f);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnecting);
    m_host.engineTime += 0.2f;
    Run(1, 0.0f);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnectionFailure);
    // The failure state lasts for one frame. The next one raises the failure event, once, and
    // moves on to kIdle, so listeners hear of it a frame after the timeout.
    EXPECT_EQ(CountEvents("Hearthlink_ConnectionFailure", [&] { Run(1); }), 1);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kIdle);

    // A slot but no world: after 90 s the same, with the leave message.
    m_server->script.answerHello = true;
    // With the hello answered and the world held back, the client gets its slot and stops in
    // kConnected, the state in which the longer limit of 90 s counts.
    m_server->script.sendWorld = false;
    m_client->Connect(m_serverId, false);
    Run(4);
    ASSERT_EQ(m_client->GetState(), HLK_ClientState::kConnected);
    // Throws the handshake's packets away, so that the list compared below holds only what the
    // timeout itself sends.
    TakeSent();
    m_host.engineTime += 90.5f;
    Run(1, 0.0f);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnectionFailure);
    EXPECT_EQ(Ids(TakeSent()), (std::vector<uint8_t>{70, 67}));
    EXPECT_EQ(m_client->GetConnectionStatus(), HLK_Connection::kNone);
}

// Calls Disconnect first on an idle client, where it must have no effect the server or the player
// could notice, and then on a joined one.
TEST_F(HlkClientTest, DisconnectSendsTheLeaveOnlyWhileConnected)
{
    m_client->Disconnect();
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kIdle);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(m_host.banners.empty());

    Join();
    m_client->Disconnect();
    const std::vector<SentPacket> sent = TakeSent();
    // The 70 goes out before the 67, and both need the server's id as their destination, so they
    // must be sent before Disconnect clears it to 0.
    ASSERT_EQ(Ids(sent), (std::vector<uint8_t>{70, 67}));
    // The leave is sent without delivery guarantee; the client goes on without waiting for the
    // server to confirm it.
    EXPECT_EQ(sent[1].sendType, Store::kSendUnreliable);
    EXPECT_EQ(m_host.banners.back(), u"[server_lost]");
    EXPECT_EQ(m_client->GetServerStoreId(), 0u);
    // With no server no further message goes out.
    m_client->SetState(HLK_ClientState::kConnecting);
    EXPECT_TRUE(TakeSent().empty());
}

// A server can be lost in two ways, by its message 72 or by a failed store session. Both have to
// end in kConnectionFailure first and reach kIdle a frame later, after which the same client can
// join again.
TEST_F(HlkClientTest, ALostServerResetsTheConnection)
{
    Join();
    FromServer(Msg(72, 1));
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnectionFailure);
    EXPECT_EQ(m_client->GetConnectionStatus(), HLK_Connection::kNone);
    EXPECT_EQ(m_host.chat.back(), u"|[server_lost]");
    EXPECT_EQ(m_host.banners.back(), u"[server_lost]");
    Run(1);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kIdle);

    // The store's session failure with the server does the same; one with another peer nothing.
    Join();
    // A session failure names the peer it concerns. The id next to the server's stands for another
    // peer, and the client has to compare ids before it gives up the game.
    Store::PostCallback(Store::P2PSessionConnectFail{m_serverId + 1, 4});
    Store::RunCallbacks();
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
    Store::PostCallback(Store::P2PSessionConnectFail{m_serverId, 9});
    Store::RunCallbacks();
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnectionFailure);
    // Two joins were made in this test and each took a ticket for its connect request. A count of
    // 0 shows that a lost server hands the ticket back, by either way of losing it.
    EXPECT_EQ(Store::OutstandingTickets(), 0u);
}

// Runs the probe once per case: five pings, five answers, then one more call that evaluates them.
// The latency is half the mean round trip of the samples that lie within one standard deviation of
// the mean of all five.
TEST_F(HlkClientTest, TheLatencyProbeKeepsTheMeanOfTheSamplesNearIt)
{
    // Round trips of the five pings (seconds) and the latency they give.
    const struct
    {
        // Second case worked out: the mean is 1.54 / 5 = 0.308 and the deviation about 0.305. The
        // 0.02 is 0.288 away and counts, the 0.9 is 0.592 away and does not. The four kept have a
        // mean of 0.16, half of which is 0.08. In the first case the deviation is practically 0,
        // and the samples must still count.
        std::array<float, 5> trips;
        float latency;
    } cases[] = {
        {{0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, 0.05f},
        // The 0.9 falls outside one deviation of the mean, the 0.02 stays inside it.
        {{0.2f, 0.2f, 0.22f, 0.02f, 0.9f}, 0.08f},
        {{0.1f, 0.1f, 0.1f, 0.1f, 0.5f}, 0.05f},
    };
    Join();
    for (const auto& c : cases)
    {
        // The timer starts a new probe. It has to be called for each case, because the probe of
        // the case before has ended with its result.
        m_client->OnLatencyTimer();
        ASSERT_TRUE(m_client->IsProbeActive());
        m_host.sessionClock = 10.0f;
        // One ping a frame after the first 0.02 s; each answered after its round trip.
        m_client->MeasureLatency(0.01f);
        EXPECT_TRUE(TakeSent().empty());
        for (int i = 0; i < 5; ++i)
        {
            // The clock is set anew for each ping and then moved by that ping's round trip, so the
            // client measures exactly c.trips[i] between sending and receiving. The answer has the
            // same id, 17, as the ping.
            m_host.sessionClock = 10.0f + static_cast<float>(i);
            m_client->MeasureLatency(0.02f);
            m_host.sessionClock += c.trips[static_cast<size_t>(i)];
            FromServer(Msg(17, 1));
        }
        // The fifth answer does not close the probe by itself. This further call works out the
        // latency, ends the probe and sends the 18 seen at the end of the list.
        m_client->MeasureLatency(0.02f);
        EXPECT_FALSE(m_client->IsProbeActive());
        // The trips are differences of float clock readings between 10 and 15, so they carry a
        // small rounding error and need a tolerance.
        EXPECT_NEAR(m_client->GetLatency(), c.latency, 1e-4f);
        const std::vector<uint8_t> ids = Ids(TakeSent());
        EXPECT_EQ(ids, (std::vector<uint8_t>{17, 17, 17, 17, 17, 18}));
    }
}

// Follows one client through a probe with no answers, a probe with two of five, and the change to
// hosting. The latency from each step is the starting value of the next, so the order of the steps
// matters.
TEST_F(HlkClientTest, AProbeWithoutAnswersSetsTheSilentLatencyAndTheHostPingsNothing)
{
    Join();
    m_client->OnLatencyTimer();
    // Six calls, each with enough time for a ping, give five packets: the sixth finds the probe's
    // five pings used up. With no answers there is also no 18 to report.
    for (int i = 0; i < 6; ++i)
        m_client->MeasureLatency(0.05f);
    EXPECT_EQ(Ids(TakeSent()), (std::vector<uint8_t>{17, 17, 17, 17, 17}));
    m_host.sessionClock += 5.0f;
    // The timer finds the unanswered probe 5 s later. It sets the latency to 1 s in place of a
    // measured value and starts the next probe at once, so a server that recovers is measured
    // again.
    m_client->OnLatencyTimer();
    EXPECT_FLOAT_EQ(m_client->GetLatency(), 1.0f);
    EXPECT_TRUE(m_client->IsProbeActive());

    // Two answers, the last 5 s old or less: the latency stays.
    for (int i = 0; i < 5; ++i)
        m_client->MeasureLatency(0.05f);
    FromServer(Msg(17, 1));
    FromServer(Msg(17, 1));
    m_client->MeasureLatency(0.05f);
    m_client->OnLatencyTimer();
    EXPECT_FLOAT_EQ(m_client->GetLatency(), 1.0f);
    m_host.sessionClock += 1.0f;

    // On the host the latency is 0 and its update sends no ping.
    m_client->SetLocalServer(true);
    m_client->OnLatencyTimer();
    EXPECT_FLOAT_EQ(m_client->GetLatency(), 0.0f);
    // Drops the pings of the earlier probes; the loop below would otherwise find their 17s and
    // blame the host's frames for them.
    TakeSent();
    Run(5);
    for (uint8_t id : Ids(TakeSent()))
        EXPECT_NE(id, 17);
}

// Fills each queue and pending list once and lets a single SendQueued empty them, so that the
// order of the batches and the send type of each packet can be compared in one list.
TEST_F(HlkClientTest, TheFramesBatchesGoWithBufferingAndTheLastFlushes)
{
    Join();
    // The last member of a record marks it as sent already. That is the second one, so two 26s go
    // out, for the cells with x 1 and x 3.
    m_world.pending.cellFlags = {{1, 2, 0x10, 0, false}, {2, 2, 0x11, 0, true}, {3, 2, 0x12, 7, false}};
    m_world.pending.sounds = {{44, 1.5f, 2.5f}};
    // Two moves, of which the second is marked with 0x77, so that the packet order can be told
    // from its contents.
    m_world.pending.droppedMoved.resize(2);
    m_world.pending.droppedMoved[1][0] = 0x77;
    NetworkHelper::SendMessage(NetMessages::MakeMessage(22, 32), false);
    NetworkHelper::SendMessage(NetMessages::MakeMessage(23, 20), false);
    // The third argument chooses the unreliable queue. This message is queued last and still
    // leaves first, because that queue is emptied before the reliable one.
    NetworkHelper::SendMessage(NetMessages::MakeMessage(35, 21), true);
    m_client->SendQueued(1.0f);
    const std::vector<SentPacket> sent = TakeSent();
    std::vector<std::pair<uint8_t, int32_t>> got;
    for (const SentPacket& packet : sent)
        got.push_back({packet.bytes[0], packet.sendType});
    // The unreliable queue, the reliable queue, sounds, the unsent cell flags, the moves; the
    // view once a second.
    EXPECT_EQ(got, (std::vector<std::pair<uint8_t, int32_t>>{
                       {35, 0}, {22, 3}, {23, 2}, {38, 2}, {26, 3}, {26, 2}, {24, 3}, {24, 2}, {44, 2}}));
    EXPECT_EQ(sent[4].bytes.size(), 12u);
    // The index counts through the list above: 4 and 5 are the cell flags, 7 is the second move
    // and 3 is the sound. The second cell flag packet must be the one for x 3, since the cell with
    // x 2 was skipped.
    EXPECT_EQ(NetMessages::GetU32(sent[5].bytes.data() + 1), 3u);
    EXPECT_EQ(sent[5].bytes[9], 0x12);
    EXPECT_EQ(sent[5].bytes[11], 7);
    EXPECT_EQ(sent[7].bytes[1], 0x77);
    EXPECT_TRUE(m_world.tookDropsById) << "this layer takes the drops made and moved by id";
    // This 44 is the number of the sound queued above, not the message id 44 of the view.
    EXPECT_EQ(NetMessages::GetU32(sent[3].bytes.data() + 1), 44u);
    ASSERT_EQ(NetworkHelper::GetPlayerViews().size(), 1u);
    EXPECT_EQ(NetworkHelper::GetPlayerViews()[0].slot, 3);
    // Nothing pending: nothing sent, and the view waits its second.
    m_client->SendQueued(0.5f);
    EXPECT_TRUE(TakeSent().empty());
    m_client->SendQueued(0.5f);
    EXPECT_EQ(Ids(TakeSent()), (std::vector<uint8_t>{44}));
}

// Play time adds up over the SendQueued calls: 119 s is short of the limit, one more second
// reaches 120 and enters the game. The 200 s after that would pass the limit again, but the entry
// is made once per join.
TEST_F(HlkClientTest, TheRecentGameIsEnteredOnceAfterTwoMinutesOfPlay)
{
    Join();
    m_client->SendQueued(119.0f);
    EXPECT_TRUE(m_host.recentGames.empty());
    m_client->SendQueued(1.0f);
    m_client->SendQueued(200.0f);
    EXPECT_EQ(m_host.recentGames, (std::vector<uint64_t>{0x1234}));
}

// The counters have the indices 0 to 6. Additions collect locally, a tick of FiveSecondsTicker
// sends one message 97 for each counter that is not zero, and the counters then start from zero.
TEST_F(HlkClientTest, StatisticsSendTheCountersThatAreNotZero)
{
    Join();
    m_client->AddStatistic(0, 1.0f);
    m_client->AddStatistic(3, 2.5f);
    // Two additions to the same counter become one packet with their sum, 2.5 + 0.5 = 3.
    m_client->AddStatistic(3, 0.5f);
    // Index 7 is one past the last counter and -1 is below the first, so neither may be written. A
    // NaN must not enter a sum either, since each later addition to it would again give NaN.
    m_client->AddStatistic(7, 9.0f);
    m_client->AddStatistic(-1, 9.0f);
    m_client->AddStatistic(6, std::numeric_limits<float>::quiet_NaN());
    // The game's own systems reach the counters through the network helper.
    NetworkHelper::AddClientStatistic(6, 2.0f);
    SendGlobalEvent(HashString("FiveSecondsTicker"));
    const std::vector<SentPacket> sent = TakeSent();
    // Packets go out in the order of the counters, not of the additions: 0, 3, 6. Byte 1 is the
    // index and the float starts at byte 2.
    ASSERT_EQ(Ids(sent), (std::vector<uint8_t>{97, 97, 97}));
    EXPECT_EQ(sent[2].bytes[1], 6);
    EXPECT_EQ(sent[0].bytes[1], 0);
    EXPECT_FLOAT_EQ(NetMessages::GetF32(sent[0].bytes.data() + 2), 1.0f);
    EXPECT_EQ(sent[1].bytes[1], 3);
    EXPECT_FLOAT_EQ(NetMessages::GetF32(sent[1].bytes.data() + 2), 3.0f);
    // A second tick with nothing added in between sends nothing, which shows that sending has
    // cleared the counters.
    SendGlobalEvent(HashString("FiveSecondsTicker"));
    EXPECT_TRUE(TakeSent().empty());

    // A minute of play: the joined machine's keeper statistic; a creative game also the builder's.
    SendGlobalEvent(HashString("MinuteTicker"));
    ServerInfo creative = m_client->GetServerInfo();
    // The game type is changed between two ticks. The first tick gives one entry and the second,
    // now in a creative game, gives two, which makes the three entries below.
    creative.gameType = 1;
    m_client->SetServerInfo(creative);
    SendGlobalEvent(HashString("MinuteTicker"));
    ASSERT_EQ(m_host.statistics.size(), 3u);
    EXPECT_EQ(m_host.statistics[0].key, "stat_ach_fortress_keeper");
    EXPECT_EQ(m_host.statistics[1].key, "stat_ach_builder");
    EXPECT_EQ(m_host.statistics[1].index, 8);
    // Each minute adds a sixtieth, so sixty ticks of play come to 1.
    EXPECT_NEAR(m_host.statistics[2].amount, 1.0f / 60.0f, 1e-6f);
    EXPECT_TRUE(HLK_Client::IsCreativeGame());
}

// The server sends one message 98 per player. The client gathers the rows from the one flagged
// first to the one flagged last and hands them to the host together, with a name and a score
// worked out for each.
TEST_F(HlkClientTest, EndStatisticsRowsAndTheirScore)
{
    Join();
    // Builds one row: the first and last flags in bytes 1 and 2, the slot from byte 3 and seven
    // floats from byte 8, 36 bytes in total.
    auto row = [](bool first, bool last, int32_t slot, std::array<float, 7> totals) {
        std::vector<uint8_t> m = Msg(98, 36);
        m[1] = first;
        m[2] = last;
        Put32(m, 3, static_cast<uint32_t>(slot));
        m[7] = 1;
        for (size_t i = 0; i < 7; ++i)
            PutF(m, 8 + 4 * i, totals[i]);
        return m;
    };
    FromServer(row(true, false, 0, {1.0f, 0, 7.9f, 2.0f, 0, 0, 3.0f}));
    FromServer(row(false, false, 3, {0, 0, 100.0f, 0, 0, 0, 0}));
    FromServer(row(false, true, 9, {0, 0, 0, 0, 0, 0, 1.0f}));
    // Three messages give one delivery, made when the row with the last flag arrives.
    ASSERT_EQ(m_host.endStatistics.size(), 1u);
    const HLK_EndStatisticsData& data = m_host.endStatistics[0];
    ASSERT_EQ(data.rows.size(), 3u);
    // The sum is -58: a score may be negative and is not raised to 0. The total of 7.9 counts as
    // 7, cut off and not rounded.
    EXPECT_EQ(data.rows[0].score, 7 + 15 + 20 - 100);
    EXPECT_EQ(data.rows[0].name, "Host");
    EXPECT_EQ(data.rows[1].name, "Ann");
    EXPECT_EQ(data.rows[1].score, 100);
    // Names come from the player list by slot. Slot 9 has no player there, so the row is kept with
    // its score and goes without a name.
    EXPECT_EQ(data.rows[2].name, "");
    EXPECT_FLOAT_EQ(m_host.endDelays[0], 7.0f);
    // A total that is not finite drops the row.
    FromServer(row(true, true, 0, {std::numeric_limits<float>::infinity(), 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_host.endStatistics.size(), 1u);
}

// Answers the server's message 2 and then checks the request field by field: name from byte 1,
// ticket size at 251, ticket from 255, proof from 1280 to 1407 and a final flag at 1408, which
// gives 1409 bytes.
TEST_F(HlkClientTest, TheConnectRequestByteByByte)
{
    m_client->SetPassword("pa\xC3\xA9");
    m_client->JoinLobby(77, true);
    m_client->Connect(m_serverId, true);
    // Takes the packets of Connect itself out of the way; the single packet asserted below then
    // has to be the answer to message 2.
    TakeSent();
    // Ten bytes ahead of the 16 the proof is made from: the id, the server's store id in bytes 1
    // to 8, and byte 9.
    std::vector<uint8_t> info = Msg(2, 10 + 16);
    // A server that names another id would hand the join on: not answered.
    Put64(info, 1, m_serverId + 1);
    FromServer(info);
    EXPECT_TRUE(TakeSent().empty());
    Put64(info, 1, m_serverId);
    // Different values in each byte, 0, 3, 6 up to 45, so that a client reading the 16 bytes from
    // a wrong offset or in another order gets another proof.
    for (int i = 0; i < 16; ++i)
        info[10 + static_cast<size_t>(i)] = static_cast<uint8_t>(i * 3);
    FromServer(info);
    const std::vector<SentPacket> sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& m = sent[0].bytes;
    ASSERT_EQ(m.size(), 1409u);
    EXPECT_EQ(sent[0].sendType, Store::kSendReliable);
    EXPECT_EQ(m[0], 65);
    EXPECT_EQ(HLK_ClientMessages::FixedText(m.data() + 1, 250), "Ann");
    EXPECT_EQ(NetMessages::GetU32(m.data() + 251), Store::kTicketSize);
    EXPECT_EQ(m[1279], 0);
    // The proof is computed again from the password, the server's 16 bytes and Ann's id. Being
    // tied to these bytes and this user, it differs for another challenge or another player. Its
    // 64 characters leave room for the NUL in the field of 128.
    const std::string proof = Store::PasswordProof("pa\xC3\xA9", info.data() + 10, 16, m_ann);
    EXPECT_EQ(proof.size(), 64u);
    EXPECT_EQ(HLK_ClientMessages::FixedText(m.data() + 1280, 128), proof);
    // The password itself is nowhere in the packet.
    EXPECT_EQ(std::string(m.begin(), m.end()).find("pa\xC3\xA9"), std::string::npos);
    EXPECT_EQ(m[1408], 1);
    EXPECT_EQ(m_client->GetConnectionStatus(), HLK_Connection::kRequestSent);
    EXPECT_EQ(Store::GetRichPresence(m_ann, "connect"), "+connect_lobby 77");
    // The ticket is good once for Ann, never for another user.
    EXPECT_EQ(Store::GameServer::BeginAuthSession(m.data() + 255, Store::kTicketSize, m_serverId), Store::kBeginAuthOk);
    Store::GameServer::EndAuthSession(m_serverId);
    std::vector<Store::ValidateAuthTicketResponse> answers;
    // The lambda refers to the local answers, so the callback has to be unregistered before the
    // test ends. Registering it after BeginAuthSession is early enough, because the verdict is
    // delivered in RunCallbacks.
    auto handle = Store::RegisterCallback<Store::ValidateAuthTicketResponse>(
        [&](const Store::ValidateAuthTicketResponse& a) { answers.push_back(a); });
    Store::RunCallbacks();
    EXPECT_EQ(Store::GameServer::BeginAuthSession(m.data() + 255, Store::kTicketSize, m_ann), Store::kBeginAuthOk);
    Store::RunCallbacks();
    Store::UnregisterCallback(handle);
    ASSERT_EQ(answers.size(), 2u);
    // The answers come in the order of the attempts: the ticket does not belong to the server's
    // id, and by the second attempt it has been presented before, so even its owner is refused.
    EXPECT_EQ(answers[0].response, Store::kAuthResponseInvalid);
    EXPECT_EQ(answers[1].response, Store::kAuthResponseAlreadyUsed);
}

// Texts are cut to one byte less than their field, for the NUL, and then back to the start of a
// character, so that no half of a UTF-8 sequence goes out.
TEST(HlkClientMessagesTest, NamesAndPasswordsAreCutAtACharacterBoundary)
{
    // 248 bytes of "a" and a two-byte letter: 250 bytes, one too many for the name field.
    const std::string name = std::string(248, 'a') + "\xC3\xA9";
    // 126 bytes and a three-byte character make 129, while 127 fit. One byte of the character
    // would still have room, but the whole character goes and 126 remain.
    const std::string password = std::string(126, 'b') + "\xE2\x82\xAC";
    // ConnectRequest writes the text it is given into the proof field as it stands. A caller
    // therefore has to pass the finished proof and not the password. A null ticket of size 0 is
    // allowed.
    const NetMessages::Buffer m = HLK_ClientMessages::ConnectRequest(name, nullptr, 0, password, false);
    EXPECT_EQ(HLK_ClientMessages::FixedText(m.data() + 1, 250), std::string(248, 'a'));
    EXPECT_EQ(HLK_ClientMessages::FixedText(m.data() + 1280, 128), std::string(126, 'b'));
    // A text that fits is kept whole, 127 bytes with its NUL in the last byte.
    const NetMessages::Buffer full = HLK_ClientMessages::ConnectRequest("x", nullptr, 0, std::string(127, 'c'), false);
    // 127 characters are the longest text the field takes: bytes 1280 to 1406, with the NUL in
    // 1407.
    EXPECT_EQ(HLK_ClientMessages::FixedText(full.data() + 1280, 128), std::string(127, 'c'));
    EXPECT_EQ(full.data()[1407], 0);
    // Chat: 256 bytes of text arrive as 255.
    const NetMessages::Buffer chat = HLK_ClientMessages::Chat(std::string(256, 'z'), 5, 2);
    HLK_ClientMessages::ChatMsg read;
    ASSERT_TRUE(HLK_ClientMessages::ReadChat(chat.data(), chat.size, read));
    EXPECT_EQ(read.text.size(), 255u);
    EXPECT_EQ(read.slot, 2);
}

// Fills whole packets with letters, so that no NUL stops the reader early. The two texts have
// different rules: the chat line gives up the last byte of its 256, while the name may use its
// field to the last byte.
TEST(HlkClientMessagesTest, FixedTextsWithoutAnEndStopAtTheirFields)
{
    // Every byte of the packet a letter: no text reads past its field.
    std::vector<uint8_t> chat(266, 'q');
    chat[0] = 4;
    HLK_ClientMessages::ChatMsg line;
    ASSERT_TRUE(HLK_ClientMessages::ReadChat(chat.data(), static_cast<uint32_t>(chat.size()), line));
    EXPECT_EQ(line.text, std::string(255, 'q'));

    std::vector<uint8_t> joined(263, 'n');
    joined[0] = 71;
    HLK_ClientMessages::PlayerEventMsg event;
    ASSERT_TRUE(HLK_ClientMessages::ReadPlayerEvent(joined.data(), static_cast<uint32_t>(joined.size()), event));
    EXPECT_EQ(event.name, std::string(HLK_ClientMessages::kNameField, 'n'));
}

// The line shown is made of two parts of the packet: the number in the tags comes from the slot in
// byte 265, the name is looked up by the sender's store id at byte 257.
TEST_F(HlkClientTest, ChatLinesCarryTheSendersNameAndSlot)
{
    Join();
    std::vector<uint8_t> chat = Msg(4, 266);
    // The 256 bytes of the text field are filled without a NUL, so 255 of them come out in the
    // chat.
    std::fill(chat.begin() + 1, chat.begin() + 257, 'q');
    Put64(chat, 257, m_serverId);
    chat[265] = 0;
    FromServer(chat);
    EXPECT_EQ(m_host.chat.back(), u"<p0>Host</p0>|" + std::u16string(255, u'q'));
    // No player has this id. The line is still shown and keeps the tags of slot 0, with no name
    // between them; the ten characters compared are these tags and the bar.
    Put64(chat, 257, 12345);
    FromServer(chat);
    EXPECT_EQ(m_host.chat.back().substr(0, 10), u"<p0></p0>|");
}

// The hosting machine joins its own server as a client. The handshake runs to kPlaying as usual,
// but the world in memory is the one the server works on, so the messages that would rebuild it
// must not be applied.
TEST_F(HlkClientTest, OnTheHostTheWorldMessagesLeaveTheWorldAlone)
{
    // Set before Connect, since the world messages arrive during the frames that follow and are
    // judged by this switch.
    m_client->SetLocalServer(true);
    m_client->Connect(m_serverId, false);
    Run(6);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
    EXPECT_EQ(m_world.resizes, 0);
    EXPECT_TRUE(m_world.cells.empty());
    EXPECT_TRUE(m_world.regions.empty());
    EXPECT_TRUE(m_world.portals.empty());
    EXPECT_TRUE(m_world.trees.empty());
    EXPECT_EQ(m_world.dayPhase, 0);
    // The remap table translates the server's block numbers to the local ones. On the host they
    // are the same world's numbers, so none is built.
    EXPECT_TRUE(m_client->GetBlockRemap().empty());
    // Message 13 still stores the settings and runs the host's part of the set-up.
    EXPECT_EQ(m_client->GetServerInfo().maxDwarfs, 7);
    ASSERT_EQ(m_host.applied.size(), 1u);
    EXPECT_TRUE(m_host.applied[0].host);
    EXPECT_EQ(m_host.worldComplete, (std::vector<bool>{true}));
    // Message 18 would set the session clock to 500. The host's clock is the one the others
    // follow, so it stays at 0.
    std::vector<uint8_t> clock = Msg(18, 13);
    PutF(clock, 1, 500.0f);
    FromServer(clock);
    EXPECT_FLOAT_EQ(m_host.sessionClock, 0.0f);
}

// Sends one malformed or foreign message after the other to a joined client and checks that state,
// world and lists stay as the join left them. Where possible a valid message of the same kind
// follows, to show that it was the bad value that was refused.
TEST_F(HlkClientTest, WhatTheClientCannotTrustIsDropped)
{
    Join();
    const size_t views = NetworkHelper::GetPlayerViews().size();
    // Another user sends a well-formed 72: not from the server, not heard.
    const Store::UserId stranger = m_store->CreateUser("Stranger");
    const std::vector<uint8_t> closed = Msg(72, 1);
    // Goes through the store directly, with the stranger as sender. The same single byte from the
    // server ends the session, so the sender alone makes the difference here.
    m_store->SendP2PPacket(stranger, m_ann, closed.data(), 1, Store::kSendReliable, 0);
    m_client->ReceiveLoop();
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kPlaying);
    // A session request of a stranger is refused; the server's is accepted.
    Store::PostCallback(Store::P2PSessionRequest{stranger});
    Store::PostCallback(Store::P2PSessionRequest{m_serverId});
    Store::RunCallbacks();
    EXPECT_EQ(static_cast<HLK_ClientLink*>(m_client)->GetAcceptedSessions(), (std::vector<uint64_t>{m_serverId}));

    // Short packets, bad counts, first indices and slots: the world and the lists stay.
    std::vector<uint8_t> cells = Msg(7, 577);
    Put32(cells, 1, 4);
    Put32(cells, 5, 3);
    cells[9] = 0;
    const std::vector<WorldCell> before = m_world.cells;
    const struct
    {
        // In order: more cells than the 12 of the grid, no cells, a range ending at 13, a first
        // index below 0, a width of 501, a height of 0, and a first index so large that first +
        // count overflows a signed 32-bit sum. The last one passes a range check that adds the two
        // carelessly.
        int32_t width, height, first, count;
    } badCells[] = {{4, 3, 0, 21},  {4, 3, 0, 0}, {4, 3, 11, 2},         {4, 3, -1, 1},
                    {501, 3, 0, 1}, {4, 0, 0, 1}, {4, 3, 0x7FFFFFFF, 20}};
    for (const auto& bad : badCells)
    {
        Put32(cells, 1, static_cast<uint32_t>(bad.width));
        Put32(cells, 5, static_cast<uint32_t>(bad.height));
        Put32(cells, 569, static_cast<uint32_t>(bad.first));
        Put32(cells, 573, static_cast<uint32_t>(bad.count));
        FromServer(cells);
    }
    // A grid of another size than the world's: its cells do not fit.
    Put32(cells, 1, 10);
    Put32(cells, 5, 10);
    Put32(cells, 569, 20);
    Put32(cells, 573, 5);
    FromServer(cells);
    // One byte less than the full message.
    FromServer(std::vector<uint8_t>(cells.begin(), cells.begin() + 576));
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(m_world.cells[i].front, before[i].front) << i;

    std::vector<uint8_t> background = Msg(9, 257);
    Put32(background, 249, 5);
    Put32(background, 253, 2);
    // The 9 is a marker: if the message were stored in some cell, the loop below would find it
    // there.
    background[9] = 9;
    FromServer(background);
    for (const BackgroundCell& cell : m_world.background)
        EXPECT_NE(cell.backgroundId, 9);

    std::vector<uint8_t> regions = Msg(10, 409);
    // A count of 21 is refused, then a count of 1 whose first number is NaN. The one region
    // expected afterwards is the one from the join.
    Put32(regions, 405, 21);
    FromServer(regions);
    Put32(regions, 405, 1);
    PutF(regions, 1, std::numeric_limits<float>::quiet_NaN());
    FromServer(regions);
    EXPECT_EQ(m_world.regions.size(), 1u);

    // The smallest values outside the valid slots on both sides, -1 and 16, and one far away. Each
    // is tried in a leave, a grant and a player record, where an unchecked slot would be used as
    // an index or as the player's own.
    for (int32_t slot : {-1, 16, 1000})
    {
        std::vector<uint8_t> left = Msg(47, 5);
        Put32(left, 1, static_cast<uint32_t>(slot));
        FromServer(left);
        std::vector<uint8_t> granted = Msg(68, 5);
        Put32(granted, 1, static_cast<uint32_t>(slot));
        FromServer(granted);
        std::vector<uint8_t> record = Msg(73, 270);
        Put32(record, 260, static_cast<uint32_t>(slot));
        FromServer(record);
    }
    EXPECT_TRUE(m_host.removedSlots.empty());
    EXPECT_EQ(m_client->GetOwnSlot(), 3);
    EXPECT_EQ(m_client->GetPlayers().size(), 2u);

    std::vector<uint8_t> view = Msg(44, 22);
    Put32(view, 2, 2);
    PutF(view, 6, std::numeric_limits<float>::infinity());
    FromServer(view);
    EXPECT_EQ(NetworkHelper::GetPlayerViews().size(), views);
    // The same packet with a finite number is taken and adds a view. The refusal before was
    // therefore due to the infinity and not to the slot or the length.
    PutF(view, 6, 1.0f);
    FromServer(view);
    EXPECT_EQ(NetworkHelper::GetPlayerViews().size(), views + 1);
    std::vector<uint8_t> left = Msg(47, 5);
    Put32(left, 1, 2);
    // The leave of slot 2 takes its view away again, which brings the count back to the one after
    // the join.
    FromServer(left);
    EXPECT_EQ(NetworkHelper::GetPlayerViews().size(), views);
    EXPECT_EQ(m_host.removedSlots, (std::vector<int32_t>{2}));
    EXPECT_FALSE(m_host.removedWhileSending) << "the removals are not sent back";

    // The texts of 71 and 73 without a NUL end at their fields.
    std::vector<uint8_t> record = Msg(73, 270);
    std::fill(record.begin() + 1, record.begin() + 270, 'n');
    // The slot and the flag are written after the fill, which has covered them with letters. With
    // the flag at 0 the record joins the list, so it can be found at the back.
    Put32(record, 260, 5);
    record[251] = 0;
    FromServer(record);
    EXPECT_EQ(m_client->GetPlayerInfos().back().name.size(), 250u);
    EXPECT_EQ(m_client->GetPlayerInfos().back().slot, 5);
}

// Each kind of store failure is posted twice before the callbacks run. The user must not get the
// same box again for a repeated failure, hence the flags that ResetOnceFlags clears.
TEST_F(HlkClientTest, TheStoreCallbacksActOnce)
{
    Store::PostCallback(Store::IPCFailure{});
    Store::PostCallback(Store::IPCFailure{});
    Store::PostCallback(Store::StoreShutdown{});
    Store::PostCallback(Store::StoreShutdown{});
    Store::RunCallbacks();
    EXPECT_EQ(m_host.boxes.size(), 1u);
    EXPECT_EQ(m_host.shutdowns, 2);

    // Join requests with and without a number.
    const struct
    {
        const char* connect;
        uint64_t lobby;
    } joins[] = {{"+connect_lobby 109775241", 109775241},
                 {"+connect_lobby", 0},
                 {"+connect_lobby x12", 0},
                 {"+connect_lobby 18446744073709551616", 0},
                 {"", 0}};
    for (const auto& join : joins)
    {
        // Set to 5 first, so that a result of 0 shows that the request has replaced the old value
        // and was not simply ignored.
        HLK_Listener::SetPendingLobby(5);
        Store::PostCallback(Store::GameRichPresenceJoinRequested{7, join.connect});
        Store::RunCallbacks();
        EXPECT_EQ(HLK_Listener::GetPendingLobby(), join.lobby) << join.connect;
        EXPECT_NE(HLK_Listener::Instance(), nullptr);
    }
    // The listener and its pending lobby outlive the client, so they are cleared here and do not
    // reach the next test.
    HLK_Listener::SetPendingLobby(0);
    HLK_Listener::DestroyInstance();

    // The callbacks go with the client.
    HLK_Client::DestroyInstance();
    Store::PostCallback(Store::IPCFailure{});
    // Without this the check below would prove nothing: the flag set by the first failure would
    // hold back the box even if a callback of the destroyed client were still registered.
    HLK_ClientLink::ResetOnceFlags();
    Store::RunCallbacks();
    EXPECT_EQ(m_host.boxes.size(), 1u);
    m_client = HLK_Client::CreateInstance();
}

// Hosting advances by events and frames: the start event stores the settings and makes the lobby,
// the lobby event moves to kStartingServer, one Update starts the server and returns to kIdle, and
// the next one joins it.
TEST_F(HlkClientTest, TheHostingMachineStartsItsServerAndJoinsIt)
{
    ServerInfo settings;
    settings.gameType = 1;
    settings.maxPlayers = 6;
    SendGlobalEvent(HashString("Hearthlink_StartNewServer"), Arguments1<ServerInfo>(settings));
    EXPECT_EQ(m_client->GetServerInfo().maxPlayers, 6);
    EXPECT_TRUE(m_client->HasLobby());
    SendGlobalEvent(HashString("Hearthlink_ServerLobbyCreated"));
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kStartingServer);
    // One frame for each step: the server has to be running and logged on before its id exists,
    // and the join needs that id as its destination.
    m_client->Update(0.1f);
    EXPECT_TRUE(m_client->HasLocalServer());
    EXPECT_TRUE(m_client->IsHostApplies());
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kIdle);
    // The logged-on server is joined like any other.
    m_client->Update(0.1f);
    EXPECT_EQ(m_client->GetState(), HLK_ClientState::kConnecting);
    EXPECT_EQ(m_client->GetServerStoreId(), Store::GameServer::GetServerId());
    // Shutting down ends the local server and the lobby.
    m_client->Shutdown();
    EXPECT_FALSE(m_client->HasLocalServer());
    EXPECT_FALSE(m_client->HasLobby());
    EXPECT_FALSE(Store::GameServer::IsLoggedOn());
}

// Sends one message of each kind with good and bad values. The recorded lists hold the good ones
// only, so each comparison checks the acceptance and the refusals together.
TEST_F(HlkClientTest, GameplayMessagesOfSpeedManaWavesQuakesAndCreatureChecks)
{
    Join();
    // Builds a message of one or two floats. A message of 5 bytes has room for the first alone, so
    // the second is written from a size of 9 on.
    auto floats = [](uint8_t id, size_t size, float a, float b) {
        std::vector<uint8_t> m = Msg(id, size);
        PutF(m, 1, a);
        if (size >= 9)
            PutF(m, 5, b);
        return m;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FromServer(floats(39, 5, 2.0f, 0));
    FromServer(floats(39, 5, nan, 0));
    FromServer(floats(39, 5, -1.0f, 0));
    EXPECT_EQ(m_host.speeds, (std::vector<float>{2.0f}));
    FromServer(floats(94, 5, 37.5f, 0));
    FromServer(floats(94, 5, std::numeric_limits<float>::infinity(), 0));
    EXPECT_EQ(m_host.manas, (std::vector<float>{37.5f}));

    // The next wave's time gains the latency; -1 (none) stays -1.
    m_client->OnLatencyTimer();
    HLK_MonstersWaves* waves = HLK_MonstersWaves::Instance();
    FromServer(floats(89, 9, 30.0f, 4.0f));
    EXPECT_FLOAT_EQ(waves->GetNextWaveTime(), 30.0f + m_client->GetLatency());
    EXPECT_FLOAT_EQ(waves->GetSecondTimer(), 4.0f);
    // Here -1 means that no wave is due. Adding the latency would turn it into an ordinary time,
    // so it is passed on unchanged, while the second timer is taken as usual.
    FromServer(floats(89, 9, -1.0f, 5.0f));
    EXPECT_FLOAT_EQ(waves->GetNextWaveTime(), -1.0f);
    // The NaN in the first number drops the whole message: the second timer keeps its 5 although
    // the 6 beside the NaN is a good value.
    FromServer(floats(89, 9, nan, 6.0f));
    EXPECT_FLOAT_EQ(waves->GetSecondTimer(), 5.0f);

    std::vector<uint8_t> quake = Msg(33, 13);
    quake[1] = 3;
    FromServer(quake);
    EXPECT_EQ(m_world.quakes, (std::vector<std::pair<uint8_t, bool>>{{3, false}}));

    // A creature not known here: the server hears that it is to be removed for this player.
    TakeSent();
    std::vector<uint8_t> check = Msg(95, 9);
    Put64(check, 1, 0xC0FFEEull);
    FromServer(check);
    const std::vector<SentPacket> sent = TakeSent();
    ASSERT_EQ(Ids(sent), (std::vector<uint8_t>{43}));
    ASSERT_EQ(sent[0].bytes.size(), 54u);
    EXPECT_EQ(NetMessages::GetU64(sent[0].bytes.data() + 1), 0xC0FFEEull);
    // Two flags of the removal message: byte 39 stays 0 and byte 40 is 1. The id in bytes 1 to 8
    // is the one the server asked about.
    EXPECT_EQ(sent[0].bytes[39], 0);
    EXPECT_EQ(sent[0].bytes[40], 1);

    // On the host the wave timers are the server's own.
    m_client->SetLocalServer(true);
    FromServer(floats(89, 9, 99.0f, 9.0f));
    EXPECT_FLOAT_EQ(waves->GetSecondTimer(), 5.0f);
    // The wave object is a singleton that would carry its times into the next test.
    HLK_MonstersWaves::ReleaseInstance();
}

// The first half places sounds by position and looks at the flags of the cell there; the second
// half sends one effect message three times with different name fields.
TEST_F(HlkClientTest, SoundsInHiddenCellsAreSilentAndEffectsNeedAName)
{
    Join();
    m_world.cells[0].flags = CellFlags::kHidden;
    m_world.cells[1].flags = 0;
    auto sound = [](int32_t id, float x, float y) {
        std::vector<uint8_t> m = Msg(38, 13);
        Put32(m, 1, static_cast<uint32_t>(id));
        PutF(m, 5, x);
        PutF(m, 9, y);
        return m;
    };
    // In pixels, x 30 lies in column 0 and x 90 in column 1. A position outside the grid has no
    // cell whose flag could be read, so the lookup must not index the world with it, and the sound
    // is played.
    FromServer(sound(7, 30.0f, 30.0f));   // cell (0, 0), hidden
    FromServer(sound(8, 90.0f, 30.0f));   // cell (1, 0), open
    FromServer(sound(9, -500.0f, 30.0f)); // outside the grid: not hidden
    FromServer(sound(10, std::numeric_limits<float>::quiet_NaN(), 0.0f));
    ASSERT_EQ(m_host.sounds.size(), 2u);
    EXPECT_EQ(m_host.sounds[0].id, 8);
    EXPECT_EQ(m_host.sounds[1].id, 9);
    // The switch is off while the sound plays, so that a sound received from the server is not
    // announced back to it.
    EXPECT_FALSE(m_host.sounds[0].sendSwitch);

    std::vector<uint8_t> effect = Msg(100, 52);
    PutF(effect, 1, 12.0f);
    PutF(effect, 5, 34.0f);
    PutF(effect, 10, 5.0f);
    Put32(effect, 14, 76);
    effect[22] = 1;
    effect[23] = 1;
    PutF(effect, 24, 1.0f);
    PutF(effect, 28, 6.0f);
    // The name field runs from byte 32 to the end at 52, 20 bytes. The 9 letters are copied
    // without their NUL.
    std::memcpy(effect.data() + 32, "fire_dust", 9);
    FromServer(effect);
    std::fill(effect.begin() + 32, effect.end(), 'x');
    FromServer(effect);
    // A name field of zeros gives no name, so there is no effect to look up. Of the three messages
    // sent, two are therefore recorded.
    std::fill(effect.begin() + 32, effect.end(), 0);
    FromServer(effect);
    ASSERT_EQ(m_host.effects.size(), 2u);
    EXPECT_EQ(m_host.effects[0].name, "fire_dust");
    EXPECT_EQ(m_host.effects[0].layer, 76);
    EXPECT_TRUE(m_host.effects[0].cull && m_host.effects[0].lit);
    EXPECT_FLOAT_EQ(m_host.effects[0].endTime, 6.0f);
    // A name without its NUL ends at its field.
    EXPECT_EQ(m_host.effects[1].name, std::string(20, 'x'));
}

// The events are built with NetworkHelper::BuildGameEvent, the sending side's own function, so
// reading and writing are checked against each other.
TEST_F(HlkClientTest, GameEventsOfOtherPlayers)
{
    Join();
    auto event = [](int32_t kind, float x, float y, int32_t value) {
        NetMessages::Buffer b = NetworkHelper::BuildGameEvent(kind, x, y, value);
        return std::vector<uint8_t>(b.data(), b.data() + b.size);
    };
    // The position is given in cells and cut to whole ones: 2.7 and 1.2 become cell (2, 1).
    FromServer(event(9, 2.7f, 1.2f, 0));
    FromServer(event(9, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0));
    // Finite, but far beyond what an int32_t can hold. Converting such a float is undefined in
    // C++, so it has to be refused before the conversion, as the NaN is.
    FromServer(event(9, 3e20f, 1.0f, 0));
    FromServer(event(77, 1.0f, 1.0f, 0));
    EXPECT_EQ(m_world.reveals, (std::vector<std::array<int32_t, 3>>{{2, 1, 2}}));
    // Without a fire manager or weather the fire and lightning events change nothing.
    for (int32_t kind : {6, 11, 12, 13, 14})
        FromServer(event(kind, 1.0f, 0.0f, 1));
    EXPECT_TRUE(m_host.effects.empty());
}

// Sends the three fire events and three messages that must change nothing. Each case has its own
// burning cell, so an event that hits a wrong cell shows up in another case.
TEST_F(HlkClientTest, FireAndLightningEventsReachTheirManagersWithTheSendSwitchOff)
{
    Join();
    World world;
    World* const previous = CurrentWorld;
    // The fire manager works on the global world, so a small local one takes its place for this
    // test. The old pointer is kept and put back at the end.
    CurrentWorld = &world;
    world.Resize(6, 2);
    new FireManager();
    FireManager& fires = *FireManager::Instance();
    auto event = [](int32_t kind, float x, float y, int32_t value) {
        NetMessages::Buffer b = NetworkHelper::BuildGameEvent(kind, x, y, value);
        return std::vector<uint8_t>(b.data(), b.data() + b.size);
    };
    for (int32_t x = 0; x < 6; ++x)
        fires.SetBurning(CellPos{x, 0}, true);
    struct Case
    {
        const char* what;
        std::vector<uint8_t> message;
        int32_t cell;
        bool burns;
    };
    // An otherwise good event for cell 3, one byte short. It is refused for its length, so the
    // cell burns on.
    std::vector<uint8_t> shortOne = event(12, 3.0f, 0.0f, 0);
    shortOne.pop_back();
    // The number after the message is the cell looked at and the flag its expected state. The 1.7
    // is cut to cell 1. For the position outside the grid cell 4 is watched, and must be
    // untouched.
    const Case cases[] = {
        {"put out", event(12, 0.0f, 0.0f, 0), 0, false},
        {"burnt out", event(13, 1.7f, 0.2f, 0), 1, false},
        {"put out with steam", event(14, 2.0f, 0.0f, 0), 2, false},
        {"a short message", shortOne, 3, true},
        {"a cell outside the grid", event(12, 40.0f, 0.0f, 0), 4, true},
        {"a code that is not the fire's", event(15, 5.0f, 0.0f, 0), 5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FromServer(c.message);
        EXPECT_EQ(fires.IsBurning(vec2i(c.cell, 0)), c.burns);
        EXPECT_TRUE(NetNotifyFlag) << "the switch is back on after the change";
    }
    // The manager goes first, while the world it was working on is still current and alive.
    FireManager::ReleaseInstance();
    CurrentWorld = previous;
}

// Setting the state again is no change, so neither a message to the server nor an OnGameStart
// event may follow. Otherwise listeners would start the game twice.
TEST_F(HlkClientTest, SetStateWithTheCurrentStateIsSilent)
{
    Join();
    m_client->SetState(HLK_ClientState::kPlaying);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(CountEvents("OnGameStart", [&] { m_client->SetState(HLK_ClientState::kPlaying); }), 0);
}

// Uses a world of two resources, so that 0 and 1 are known and 2 is the first unknown number. One
// resource, iron, is followed through the messages for its count, its equipped units and its
// stock.
TEST_F(HlkClientTest, ResourceCountsValuesEquippedUnitsAndQuickSlots)
{
    Join();
    World world;
    World* const previous = CurrentWorld;
    CurrentWorld = &world;
    world.GetResources().resize(2);
    for (int32_t i = 0; i < 2; ++i)
        world.GetResources()[static_cast<size_t>(i)].index = i;
    // A reference into the vector, which holds because the vector is not resized again in this
    // test.
    VoduvResource& iron = world.GetResources()[1];

    // Records the arguments of both events as rows of int64_t, so that ids and counts can be
    // compared in one expected list.
    struct Heard
    {
        std::vector<std::vector<int64_t>> counts;
        std::vector<std::vector<int64_t>> equips;
        void OnCount(int32_t r, int32_t c, int32_t v, uint64_t p) { counts.push_back({r, c, v, int64_t(p)}); }
        void OnEquip(uint64_t d, int32_t r, int32_t s) { equips.push_back({int64_t(d), r, s}); }
    } heard;
    AddGlobalEventListener(
        HashString("Hearthlink_GlobalResourceChange"),
        {new Container<Heard, void(int32_t, int32_t, int32_t, uint64_t)>(&heard, &Heard::OnCount), &heard});
    AddGlobalEventListener(HashString("EquipWorker"),
                           {new Container<Heard, void(uint64_t, int32_t, int32_t)>(&heard, &Heard::OnEquip), &heard});

    auto count = [](int32_t resource, int32_t n) {
        std::vector<uint8_t> m = Msg(74, 21);
        Put32(m, 1, static_cast<uint32_t>(resource));
        Put32(m, 5, static_cast<uint32_t>(n));
        Put32(m, 9, 7);
        Put64(m, 13, 0x55ull);
        return m;
    };
    EXPECT_EQ(CountEvents("RefreshResourceCount", [&] { FromServer(count(1, 12)); }), 1);
    EXPECT_EQ(iron.sharedCount, 12);
    // A negative count and an unknown resource change nothing and announce nothing.
    EXPECT_EQ(CountEvents("RefreshResourceCount",
                          [&] {
                              // Three refusals: a negative count, the first number past the
                              // resources, and a number below 0. No event may be raised for them,
                              // as listeners would then look up a resource that does not exist.
                              FromServer(count(1, -3));
                              FromServer(count(2, 5));
                              FromServer(count(-1, 5));
                          }),
              0);
    EXPECT_EQ(iron.sharedCount, 12);
    EXPECT_EQ(heard.counts, (std::vector<std::vector<int64_t>>{{1, 12, 7, 0x55}}));

    auto equip = [](int32_t resource) {
        std::vector<uint8_t> m = Msg(81, 17);
        Put64(m, 1, 0xD00Dull);
        Put32(m, 9, static_cast<uint32_t>(resource));
        Put32(m, 13, 3);
        return m;
    };
    FromServer(equip(1));
    FromServer(equip(9));
    // The stock goes from 0 to 1 with the one valid message; resource 9 does not exist and changes
    // neither the stock nor the list of events.
    EXPECT_EQ(iron.GetStockCount(), 1) << "the unit comes back into the stock";
    EXPECT_EQ(heard.equips, (std::vector<std::vector<int64_t>>{{0xD00D, 1, 3}}));

    // The stock and the marks of another machine; a negative stock or an unknown resource is none.
    auto values = [](int32_t resource, int32_t stock) {
        std::vector<uint8_t> m = Msg(77, 15);
        Put32(m, 1, static_cast<uint32_t>(resource));
        Put32(m, 5, static_cast<uint32_t>(stock));
        m[9] = 0;
        m[10] = 0;
        return m;
    };
    // The stock is replaced, not added to: it was 1 and becomes 40. The two zero bytes at 9 and 10
    // are the marks checked below.
    FromServer(values(1, 40));
    EXPECT_EQ(iron.GetStockCount(), 40);
    EXPECT_EQ(iron.newMark, 0);
    EXPECT_EQ(iron.neverCollected, 0);
    FromServer(values(1, -2));
    FromServer(values(5, 9));
    EXPECT_EQ(iron.GetStockCount(), 40);

    // The quick slots: nothing or a known resource in each, applied quietly, never on the host.
    auto slots = [](int32_t third) {
        std::vector<uint8_t> m = Msg(84, 73);
        // 18 slots of four bytes after the id make the 73 bytes of the message. Each is set to -1,
        // nothing in it, and the third slot gets the value under test.
        for (size_t i = 0; i < 18; ++i)
            Put32(m, 1 + 4 * i, static_cast<uint32_t>(-1));
        Put32(m, 1 + 4 * 2, static_cast<uint32_t>(third));
        return m;
    };
    // 1 is a known resource, 2 is one past the last, and -2 is below the -1 that stands for
    // nothing. One bad slot drops the whole message, so one set of slots is applied out of three.
    for (const int32_t third : {1, 2, -2})
        FromServer(slots(third));
    ASSERT_EQ(m_host.quickSlots.size(), 1u) << "an unknown resource or a value below -1 drops the slots";
    EXPECT_EQ(m_host.quickSlots[0][2], 1);
    EXPECT_EQ(m_host.quickSlots[0][0], -1);
    EXPECT_FALSE(m_host.quickSlotsSending[0]);
    m_client->SetLocalServer(true);
    // Resource 0 would be accepted on a joined machine, so it is the hosting switch alone that
    // keeps the count at 1.
    FromServer(slots(0));
    EXPECT_EQ(m_host.quickSlots.size(), 1u);

    // Both the listener object and the world are locals of this test, so the listeners and the
    // global pointer have to let go of them first.
    RemoveGlobalEventListeners(&heard);
    CurrentWorld = previous;
}

// Both messages name a cell, the water by index and the attack by coordinates, and each is tried
// at and just beyond the limits of the grid.
TEST_F(HlkClientTest, CellWaterAndBlockAttacksInsideTheWorldOnly)
{
    Join();
    const int32_t cells = m_world.GetWidth() * m_world.GetHeight();
    auto water = [](int32_t index, uint8_t fifths) {
        std::vector<uint8_t> m = Msg(19, 6);
        Put32(m, 1, static_cast<uint32_t>(index));
        m[5] = fifths;
        return m;
    };
    // With 4 by 3 cells the indices run from 0 to 11. The first and the last are applied, 12 and
    // -1 are not.
    for (const int32_t index : {0, cells - 1, cells, -1})
        FromServer(water(index, 3));
    EXPECT_EQ(m_world.waters, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {cells - 1, 3}}));

    // Only the first case is an attack on a cell. The others fail for one reason each, so a check
    // that is lost shows as one extra entry in the list.
    const struct
    {
        int32_t x, y;
        uint64_t second;
        bool applied;
    } attacks[] = {
        {1, 1, 0, true},                   // an attack on the cell
        {0, 0, 0, false},                  // the no-cell point
        {1, 1, 9, false},                  // a second target named
        {m_world.GetWidth(), 0, 0, false}, // outside the world
        {-1, 1, 0, false},
    };
    std::vector<FixtureWorld::Attack> expected;
    for (const auto& a : attacks)
    {
        std::vector<uint8_t> m = Msg(32, 49);
        Put64(m, 1, 0xBADull);
        // A second target id other than 0 means that the attack is aimed at something other than
        // the cell, even though the cell given is a good one.
        Put64(m, 17, a.second);
        Put32(m, 25, static_cast<uint32_t>(a.x));
        Put32(m, 29, static_cast<uint32_t>(a.y));
        FromServer(m);
        if (a.applied)
            expected.push_back({a.x, a.y, false, false});
    }
    EXPECT_EQ(m_world.attacks, expected) << "applied quietly, an unknown attacker as none";

    // On the host the server has applied the water already.
    m_client->SetLocalServer(true);
    // The index and the amount are valid, so the unchanged count of 2 comes from the hosting
    // switch.
    FromServer(water(1, 2));
    EXPECT_EQ(m_world.waters.size(), 2u);
}

// Sends the same bytes first as the host and then as a joined client. The weather must stay empty
// the first time, or the host would have each shower twice, its own and the one received.
TEST_F(HlkClientTest, ShowerRecordsReachTheWeatherExceptOnTheHost)
{
    Join();
    Weather* weather = new Weather();
    PrecipitationRecord record;
    record.id = 0x1234;
    record.width = 300.0f;
    record.intensity = 0.5f;
    record.left = 60.0f;
    std::vector<uint8_t> m(Weather::kRecordMessageSize);
    Weather::WriteRecordMessage(record, m.data());
    m_client->SetLocalServer(true);
    FromServer(m);
    EXPECT_TRUE(weather->GetPrecipitations().empty()) << "the host's server runs the weather";
    m_client->SetLocalServer(false);
    FromServer(m);
    ASSERT_EQ(weather->GetPrecipitations().size(), 1u);
    EXPECT_EQ(weather->GetPrecipitations().front()->GetId(), 0x1234u);
    // A record of another length is the weather's to refuse.
    record.id = 0x99;
    Weather::WriteRecordMessage(record, m.data());
    m.pop_back();
    FromServer(m);
    EXPECT_EQ(weather->GetPrecipitations().size(), 1u);
    Weather::ReleaseInstance();
}

// The same bytes are sent on the hosting machine, where they must be ignored, and on a joined one,
// where they make one dwarf. The owner's slot comes from byte 201.
TEST_F(HlkClientTest, AReturningPlayersDwarvesAreMadeOnItsMachineButNotOnTheHost)
{
    Join();
    std::vector<uint8_t> dwarf = Msg(78, 205);
    Put32(dwarf, 201, 2);
    // The hosting machine's dwarves are in its world already.
    m_client->SetLocalServer(true);
    FromServer(dwarf);
    EXPECT_TRUE(m_world.returningDwarves.empty());
    m_client->SetLocalServer(false);
    FromServer(dwarf);
    ASSERT_EQ(m_world.returningDwarves.size(), 1u);
    EXPECT_EQ(m_world.returningDwarves[0].owner, 2);
    // A short one, or one whose health is not a number, never reaches the world.
    std::vector<uint8_t> cut(dwarf.begin(), dwarf.end() - 1);
    FromServer(cut);
    std::vector<uint8_t> notANumber = dwarf;
    // Byte 21 is where the health starts. The copy is otherwise the message accepted above.
    NetMessages::PutF32(notANumber.data() + 21, std::numeric_limits<float>::quiet_NaN());
    FromServer(notANumber);
    EXPECT_EQ(m_world.returningDwarves.size(), 1u);
}

namespace
{
// Message 78's layout, filled with distinct values in every field the client reads.
std::vector<uint8_t> ReturningDwarfMessage()
{
    std::vector<uint8_t> m = Msg(78, 205);
    Put32(m, 17, 3);
    NetMessages::PutF32(m.data() + 21, 27.5f);
    NetMessages::PutF32(m.data() + 25, 40.0f);
    m[29] = 1;
    Put32(m, 41, 4);
    Put32(m, 45, 61);
    // Counts up from 1, so each appearance byte differs from its neighbours and a block read one
    // byte too early or too late does not compare equal.
    for (size_t i = 0; i < HLK_ReturningDwarf::kAppearanceSize; ++i)
        m[49 + i] = static_cast<uint8_t>(i + 1);
    m[165] = 1;
    NetMessages::PutF32(m.data() + 169, 70.0f);
    NetMessages::PutF32(m.data() + 173, -55.0f);
    // The hashes and the values are two separate blocks and not pairs: hashes at 177, 181 and 185,
    // values at 189, 193 and 197. The owner follows at 201.
    for (uint32_t i = 0; i < HLK_ReturningDwarf::kSkills; ++i)
    {
        Put32(m, 177 + 4 * i, 0xABC0u + i);
        NetMessages::PutF32(m.data() + 189 + 4 * i, 1.5f + static_cast<float>(i));
    }
    Put32(m, 201, 5);
    return m;
}
} // namespace

// Reads the sample message back and compares it field by field. Since the values differ from each
// other, two fields that were swapped or read from a wrong offset would be noticed.
TEST(HlkClientMessagesTest, AReturningDwarfIsReadFromItsSlots)
{
    const std::vector<uint8_t> m = ReturningDwarfMessage();
    HLK_ReturningDwarf dwarf;
    ASSERT_TRUE(HLK_ClientMessages::ReadReturningDwarf(m.data(), static_cast<uint32_t>(m.size()), dwarf));
    EXPECT_EQ(dwarf.soulState, 3);
    EXPECT_FLOAT_EQ(dwarf.health, 27.5f);
    EXPECT_FLOAT_EQ(dwarf.maxHealth, 40.0f);
    EXPECT_TRUE(dwarf.waiting);
    EXPECT_EQ(dwarf.deathNumber, 4);
    EXPECT_EQ(dwarf.age, 61);
    EXPECT_TRUE(std::equal(dwarf.appearance.begin(), dwarf.appearance.end(), m.begin() + 49));
    EXPECT_TRUE(dwarf.female);
    EXPECT_FLOAT_EQ(dwarf.x, 70.0f);
    EXPECT_FLOAT_EQ(dwarf.y, -55.0f);
    EXPECT_EQ(dwarf.skillHashes, (std::array<uint32_t, 3>{0xABC0u, 0xABC1u, 0xABC2u}));
    EXPECT_EQ(dwarf.skillValues, (std::array<float, 3>{1.5f, 2.5f, 3.5f}));
    EXPECT_EQ(dwarf.owner, 5);
}

// Each refusal starts from the good message and changes one thing, so the reason for it is clear.
// The limits are the 205 bytes needed and kLongestMessage as the most that is accepted.
TEST(HlkClientMessagesTest, AReturningDwarfCutOversizedOrNotANumberIsRefused)
{
    const std::vector<uint8_t> good = ReturningDwarfMessage();
    const auto reads = [](const std::vector<uint8_t>& m) {
        HLK_ReturningDwarf dwarf;
        // A value that is in no message. If it is still there after a refusal, the reader has
        // checked everything before writing to the record.
        dwarf.owner = -7;
        const bool read = HLK_ClientMessages::ReadReturningDwarf(m.data(), static_cast<uint32_t>(m.size()), dwarf);
        // A refused message leaves the record as it was.
        EXPECT_TRUE(read || dwarf.owner == -7);
        return read;
    };
    std::vector<uint8_t> withTail = good;
    // The longest length still accepted, filled with 0xEE behind the message; the next buffer is
    // one byte longer and refused.
    withTail.resize(NetMessages::kLongestMessage, 0xEE);
    std::vector<uint8_t> oversized = good;
    oversized.resize(NetMessages::kLongestMessage + 1);
    std::vector<uint8_t> otherId = good;
    otherId[0] = 31;
    EXPECT_TRUE(reads(withTail)) << "a longer message's tail carries nothing";
    EXPECT_FALSE(reads(std::vector<uint8_t>(good.begin(), good.end() - 1))) << "cut";
    EXPECT_FALSE(reads(std::vector<uint8_t>(good.begin(), good.begin() + 1))) << "only its id";
    EXPECT_FALSE(reads(oversized)) << "longer than any message";
    EXPECT_FALSE(reads(otherId));
    HLK_ReturningDwarf none;
    // The size given is the full one, so the null pointer itself has to be noticed before a byte
    // is read.
    EXPECT_FALSE(HLK_ClientMessages::ReadReturningDwarf(nullptr, HLK_ReturningDwarf::kSize, none));
    // The starts of the seven floats: health, greatest health, the two coordinates and the three
    // skill values. Each is tried with NaN and with infinity, 14 messages in total.
    for (size_t at : {21, 25, 169, 173, 189, 193, 197})
        for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            std::vector<uint8_t> m = good;
            NetMessages::PutF32(m.data() + at, bad);
            EXPECT_FALSE(reads(m)) << "byte " << at;
        }
}

// Four kinds of message share one pattern, coordinates or a level from byte 1, and are sent at the
// limits of the 4 by 3 grid. Each receiving manager is created for its part and released after it.
TEST_F(HlkClientTest, WaterSurfacePeerCellsLevelUpsAndBlockInstances)
{
    Join();
    auto cellMessage = [](uint8_t id, size_t size, int32_t x, int32_t y) {
        std::vector<uint8_t> m = Msg(id, size);
        Put32(m, 1, static_cast<uint32_t>(x));
        Put32(m, 5, static_cast<uint32_t>(y));
        return m;
    };
    // The water's record goes whole (13 bytes, whatever follows) to the water, not on the host.
    m_client->SetLocalServer(true);
    FromServer(cellMessage(20, 13, 1, 1));
    EXPECT_TRUE(m_world.waterEffects.empty());
    m_client->SetLocalServer(false);
    // Three bytes longer than the record. The water gets 13 bytes, so what follows the record is
    // cut off before it is passed on.
    FromServer(cellMessage(20, 16, 1, 1));
    ASSERT_EQ(m_world.waterEffects.size(), 1u);
    EXPECT_EQ(m_world.waterEffects[0].size(), 13u);

    // A peer's cell joins the job system's list when it lies in the grid.
    AIManager* jobs = new AIManager();
    // Columns run from 0 to 3 and rows from 0 to 2. (2, 1) and the far corner (3, 2) are inside;
    // (4, 0), (0, 3) and (-1, 0) each pass one limit by one.
    for (auto [x, y] : {std::pair{2, 1}, std::pair{4, 0}, std::pair{0, 3}, std::pair{-1, 0}, std::pair{3, 2}})
        FromServer(cellMessage(60, 9, x, y));
    EXPECT_EQ(jobs->GetPeerCells(), (std::vector<CellPos>{{2, 1}, {3, 2}}));
    AIManager::ReleaseInstance();

    // The move of a block instance reaches the registry for a cell in the grid, quietly.
    FromServer(cellMessage(93, 17, 3, 2));
    // Row 3 is one below the last row, and column -1 one before the first. Of the three moves one
    // is left for the registry.
    FromServer(cellMessage(93, 17, 3, 3));
    FromServer(cellMessage(93, 17, -1, 0));
    ASSERT_EQ(m_world.instanceMessages.size(), 1u);
    EXPECT_EQ(m_world.instanceMessages[0].size(), 17u);

    // Another machine's level-up: the reaction for a level the table can reach; 0, 1 and negative
    // levels are none.
    CharLevels* levels = new CharLevels();
    auto levelUp = [](int32_t level) {
        std::vector<uint8_t> m = Msg(86, 5);
        Put32(m, 1, static_cast<uint32_t>(level));
        return m;
    };
    for (int32_t level : {0, 1, -4})
        FromServer(levelUp(level));
    // Still 0 after the three levels that are no level-up, so the 3 seen next comes from the
    // message after them.
    EXPECT_EQ(levels->GetPendingLevelUpWindow(), 0);
    FromServer(levelUp(3));
    EXPECT_EQ(levels->GetPendingLevelUpWindow(), 3);
    EXPECT_TRUE(NetNotifyFlag);
    // The colony level of message 85 is read from its 9 bytes, also in a longer packet.
    std::vector<uint8_t> level = Msg(85, 12);
    Put32(level, 1, 2);
    Put32(level, 5, 40);
    FromServer(level);
    EXPECT_EQ(levels->GetLevel(), 2);
    CharLevels::ReleaseInstance();
}

// While servers are being listed, one that the client has not joined may answer a ping. The test
// sends the same answer before and after SendPing, and then a different message, to show how
// narrow this exception is.
TEST_F(HlkClientTest, AListedServersTimeAnswerIsHeardOnlyOnceItWasPingedAndNothingElseOfIt)
{
    const Store::UserId listed = m_store->CreateUser("Listed");
    struct Heard
    {
        void On(uint64_t sender, float) { senders.push_back(sender); }
        std::vector<uint64_t> senders;
    } heard;
    AddGlobalEventListener(HashString("Hearthlink_PingTime"),
                           {new Container<Heard, void(uint64_t, float)>(&heard, &Heard::On), &heard});
    // Delivers a message with the listed server as its sender and lets the client read its queue
    // at once.
    const auto fromListed = [&](const NetMessages::Buffer& message) {
        m_store->SendP2PPacket(listed, m_ann, message.data(), message.size, Store::kSendReliable, 0);
        m_client->ReceiveLoop();
    };
    // The answer carries the time of the ping, set 0.05 s before the present. The same buffer is
    // used both times, so only SendPing can make the difference.
    const NetMessages::Buffer answer = HLK_ServerMessages::PingAnswer(m_host.engineTime - 0.05f);
    fromListed(answer);
    EXPECT_TRUE(heard.senders.empty()) << "a server never pinged is not heard";
    m_client->SendPing(listed);
    const auto state = m_client->GetState();
    // Emptying the list here separates the ping from what follows: the count taken now is the
    // ping, and the one taken at the end would show a reply.
    const size_t sentBefore = TakeSent().size();
    const int before = CountEvents("Hearthlink_ClientConnected", [&] {
        // A ping from the joined server's side would be an ordinary message; from a listed server
        // it must bring neither a reply nor an event nor a change of state.
        fromListed(HLK_ClientMessages::Bare(HLK_MessageId::kPing));
        fromListed(answer);
    });
    EXPECT_EQ(before, 0);
    EXPECT_EQ(heard.senders, (std::vector<uint64_t>{listed}));
    EXPECT_EQ(m_client->GetState(), state) << "nothing but the time answer reaches the client";
    EXPECT_EQ(TakeSent().size(), 0u) << "the listed server's other message got no answer";
    EXPECT_EQ(sentBefore, 1u) << "the ping itself";
    RemoveGlobalEventListeners(&heard);
}
