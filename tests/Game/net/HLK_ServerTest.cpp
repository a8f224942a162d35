// The second layer's server over an in-memory transport: the join handshake with its refusals,
// slots and returning players, the per-frame drain by client state and send type, the states and
// timers, the player list, and the handler table of every message id.
#include "tests/Game/net/HlkServerFixture.h"

#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientMessages.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Tarnex/libs/store/OfflineStoreBackend.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"

#include <gtest/gtest.h>

using namespace hlkserver;

// Every case ends in exactly one message to the requester, no slot taken and one matching log
// line. Password and ban refusals come before any ticket check, so only the last case leaves an
// entry in auths.
TEST_F(HlkServerTest, EachRefusalOfTheHandshakeHasItsReasonAndLogLine)
{
    struct Case
    {
        const char* what;
        // Takes the fixture as an argument and runs inside the loop, so a greeting it makes
        // reaches the server rebuilt for that case and not an earlier one.
        std::function<std::vector<uint8_t>(HlkServerTest&)> request;
        // Changes the fake server ahead of the request. It is nullptr where no change is needed,
        // and the loop tests for that because calling an empty std::function throws.
        std::function<void(FakeServer&)> before;
        int32_t reason;
        const char* line;
        // True where the ticket check was asked for, even though it then failed to start: the fake
        // records the attempt either way.
        bool authStarted;
    };
    const uint64_t peer = 77;
    // The second row has the right password but skips the greeting, and gets the same reason 5 as
    // a wrong password. The two cannot be told apart from the answer.
    const std::vector<Case> cases = {
        {"wrong password", [&](HlkServerTest& t) { return t.ConnectRequest(peer, "guess"); }, nullptr, 5,
         "Password incorrect.", false},
        {"no greeting, so no nonce", [&](HlkServerTest& t) { return t.ConnectRequest(peer, "secret", false); }, nullptr,
         5, "Password incorrect.", false},
        {"the exempt byte from a stranger", [&](HlkServerTest& t) { return t.ConnectRequest(peer, "", false, true); },
         nullptr, 5, "Password incorrect.", false},
        {"banned", [&](HlkServerTest& t) { return t.ConnectRequest(peer, "secret"); },
         [&](FakeServer& s) { s.Ban(peer); }, 4, "Youre in ban list.", false},
        {"the ticket check cannot start", [&](HlkServerTest& t) { return t.ConnectRequest(peer, "secret"); },
         [](FakeServer& s) { s.authStarts = false; }, 2, "Authenticate the user fails.", true},
    };
    for (const Case& c : cases)
    {
        // Rebuilds the fixture so that a ban, a nonce or authStarts = false from one case cannot
        // decide the next. The test framework has already run SetUp once and runs TearDown at the
        // end, so the calls stay paired.
        TearDown();
        SetUp();
        log.Clear();
        if (c.before)
            c.before(*server);
        Deliver(c.request(*this), peer);
        const std::vector<Sent> sent = server->Take();
        // Must be an ASSERT, since the lines below index sent[0]. It ends the whole test, so later
        // cases do not run after a failure here.
        ASSERT_EQ(sent.size(), 1u) << c.what;
        EXPECT_EQ(sent[0].to, peer) << c.what;
        int32_t reason = 0;
        ASSERT_TRUE(
            HLK_ClientMessages::ReadRefused(sent[0].bytes.data(), static_cast<uint32_t>(sent[0].bytes.size()), reason))
            << c.what;
        EXPECT_EQ(reason, c.reason) << c.what;
        EXPECT_EQ(log.Containing(c.line).size(), 1u) << c.what;
        EXPECT_EQ(server->auths.size(), c.authStarted ? 1u : 0u) << c.what;
        EXPECT_EQ(server->FindSlotById(peer), -1) << c.what;
    }
}

// Admission has two steps: the request takes a pending entry and starts the ticket check, then
// OnAuthCompleted turns that entry into a slot. Player 10 is seated first so that somebody is
// there to hear of player 11.
TEST_F(HlkServerTest, AnAdmittedPlayerGetsItsSlotAndTheOthersHearOfIt)
{
    ASSERT_EQ(Admit(10), 0);
    server->Take();
    Deliver(ConnectRequest(11, "secret"), 11);
    EXPECT_EQ(server->auths.back(), 11u);
    // Player 10's entry was released on admission, so player 11 gets pending entry 0 again
    // although its slot will be 1. Pending indices and slot numbers are unrelated.
    EXPECT_TRUE(server->GetPending()[0].active);
    EXPECT_EQ(log.Containing("user11 connecting...").size(), 1u);
    // The second argument is the index in the pending list, not a slot or a player id.
    server->OnAuthCompleted(true, 0);
    const std::vector<Sent> sent = server->Take();
    ASSERT_EQ(sent.size(), 2u);
    int32_t slot = -1;
    // Five bytes: the id byte and the 32-bit slot number. The grant to the new player is sent
    // before the notice to the others.
    ASSERT_TRUE(HLK_ClientMessages::ReadSlot(sent[0].bytes.data(), 5, HLK_MessageId::kGranted, slot));
    EXPECT_EQ(sent[0].to, 11u);
    EXPECT_EQ(slot, 1);
    HLK_ClientMessages::PlayerEventMsg joined;
    ASSERT_TRUE(HLK_ClientMessages::ReadPlayerEvent(sent[1].bytes.data(), 263, joined));
    EXPECT_EQ(sent[1].to, 10u) << "71 goes to the others only";
    EXPECT_EQ(joined.storeId, 11u);
    EXPECT_EQ(joined.name, "player11");
    // Seating the player releases the pending entry in the same call.
    EXPECT_FALSE(server->GetPending()[0].active);
    EXPECT_EQ(server->GetSlots()[1].level, 1);
    EXPECT_EQ(server->GetSlots()[1].timestamp, host.dateStamp);
    EXPECT_EQ(log.Containing("player user11 set to slot 1.").size(), 1u);
    // A second request of a seated player is dropped without an answer; the nonce was used once.
    Deliver(ConnectRequest(11, "secret"), 11);
    EXPECT_TRUE(server->Take().empty());
}

// Capacity is checked against seated plus pending players: 4 seated and 1 waiting make 5 of 5, so
// the sixth peer is refused before the fifth has a slot.
TEST_F(HlkServerTest, TheFullCountTakesPendingEntriesAndAFailedTicketFreesItsEntry)
{
    for (uint64_t peer = 1; peer <= 4; ++peer)
        ASSERT_GE(Admit(peer), 0);
    // Four seated of five: a fifth request is taken...
    Deliver(ConnectRequest(5, "secret"), 5);
    EXPECT_TRUE(server->GetPending()[0].active);
    server->Take();
    // ...and while it waits for its ticket the server counts as full.
    Deliver(ConnectRequest(6, "secret"), 6);
    const std::vector<Sent> refused = server->Take();
    ASSERT_EQ(refused.size(), 1u);
    // The reason is the 32-bit value right after the id byte.
    EXPECT_EQ(Read32(refused[0].bytes, 1), HLK_RefuseReason::kFull);
    EXPECT_EQ(log.Containing("Server is full.").size(), 1u);
    // The ticket fails: refused with 2 and the entry is free again.
    server->OnAuthCompleted(false, 0);
    const std::vector<Sent> failed = server->Take();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].to, 5u);
    EXPECT_EQ(Read32(failed[0].bytes, 1), HLK_RefuseReason::kAuthFailed);
    EXPECT_FALSE(server->GetPending()[0].active);
    // Outside the pending list: logged, nothing else.
    for (int32_t index : {-1, 10, 1000})
        server->OnAuthCompleted(true, index);
    EXPECT_EQ(log.Containing("Got auth completed callback for client who is not pending").size(), 3u);
    EXPECT_TRUE(server->Take().empty());
}

// Ten players fill all ten slots, so a newcomer can only get in by reusing a slot that its player
// has left.
TEST_F(HlkServerTest, AReturningPlayerKeepsItsSlotAndANewOneTakesTheOldestFreeSlot)
{
    HLK_HostSettings settings;
    settings.params.maxPlayers = 10;
    settings.password = "secret";
    server->Init(settings);
    for (uint64_t peer = 1; peer <= 10; ++peer)
    {
        // Stamps fall as slots rise: peer 1 gets 1999 in slot 0, peer 10 gets 1990 in slot 9. The
        // oldest stamp is therefore in the last slot, and a search that just took the first free
        // slot would fail the test.
        host.dateStamp = static_cast<uint32_t>(2000 - peer);
        ASSERT_EQ(Admit(peer), static_cast<int32_t>(peer - 1));
    }
    // Player 3 gathers records, then everyone but player 1 leaves.
    std::vector<uint8_t> personal = Packet(77, 15);
    // Two 32-bit fields after the id byte make one personal resource record, which is what the
    // size of 1 checks further down.
    Set32(personal, 1, 9);
    Set32(personal, 5, 4);
    Deliver(personal, 3);
    std::vector<uint8_t> statistic = Packet(97, 6);
    // Byte 1 is the index of the statistic and the float starts at byte 2, so 1.5 lands in
    // statistics[2].
    statistic[1] = 2;
    SetF(statistic, 2, 1.5f);
    Deliver(statistic, 3);
    // Starts at slot 1, which leaves player 1 in slot 0 as the one active player.
    for (int32_t slot = 1; slot < 10; ++slot)
        server->OnPlayerDisconnected(slot);
    // Player 3 is found again by its id and gets slot 2 back with its records, although slot 9 has
    // an older stamp.
    EXPECT_EQ(Admit(3), 2);
    EXPECT_EQ(server->GetPlayerData()[2].personalResources.size(), 1u);
    EXPECT_FLOAT_EQ(server->GetPlayerData()[2].statistics[2], 1.5f);
    // A newcomer takes the slot left longest ago: slot 9 has the smallest stamp.
    EXPECT_EQ(Admit(42), 9);
    EXPECT_TRUE(server->GetPlayerData()[9].personalResources.empty());
    // The argument is a player's id, not a slot: slot 9 now belongs to player 42, while player 9
    // sat in slot 8, which is inactive.
    EXPECT_EQ(server->GetPlayerName(9), "player9") << "an inactive slot keeps its name";
}

// One Update empties the queues and the host's events. Player 1 is playing and player 2 is still
// loading, so the two lists show which messages wait for the playing state.
TEST_F(HlkServerTest, TheDrainReachesPlayingPlayersWithTheSendTypesOfEachQueue)
{
    // The world event moves the server to play without passing through active, since nobody has
    // joined yet.
    SendGlobalEvent(HashString("Hearthlink_WorldCreated"));
    ASSERT_EQ(server->GetState(), HLK_ServerState::kPlay);
    AdmitPlaying(1);
    Admit(2);
    server->Take();
    // A second argument of true puts the message with the unreliable ones, and the third then
    // picks send type 0 or 1. The temporary vector lives until the end of the statement, so its
    // pointer holds for the call.
    server->GetQueue().Push(NetMessages::CopyMessage(std::vector<uint8_t>{30, 1}.data(), 2), true, false);
    server->GetQueue().Push(NetMessages::CopyMessage(std::vector<uint8_t>{31, 1}.data(), 2), true, true);
    // Two messages are needed here to see both reliable send types: the earlier goes out with 3
    // and the last with 2. The two water events below show the same pattern.
    server->GetQueue().Push(NetMessages::CopyMessage(std::vector<uint8_t>{32, 1}.data(), 2), false);
    server->GetQueue().Push(NetMessages::CopyMessage(std::vector<uint8_t>{33, 1}.data(), 2), false);
    host.events.water.push_back({});
    host.events.water.push_back({});
    host.speedChange = 2.0f;
    server->Update(0.1f);
    std::vector<std::pair<uint8_t, int32_t>> toPlaying;
    std::vector<std::pair<uint8_t, int32_t>> toLoading;
    // Splits by receiver and keeps the order of sending, so the comparisons below check order as
    // well as content.
    for (const Sent& s : server->Take())
        (s.to == 1 ? toPlaying : toLoading).push_back({s.id(), s.sendType});
    // Order within a frame: the unreliable queue, the reliable queue, the world's events, then the
    // speed change. Each reliable batch ends with its own 2, which is why 33, the second 19 and 39
    // all carry it.
    EXPECT_EQ(toPlaying, (std::vector<std::pair<uint8_t, int32_t>>{
                             {30, 0}, {31, 1}, {32, 3}, {33, 2}, {19, 3}, {19, 2}, {39, 2}}));
    // A player still loading hears the world's events and the speed, never the queued messages.
    EXPECT_EQ(toLoading, (std::vector<std::pair<uint8_t, int32_t>>{{19, 3}, {19, 2}, {39, 2}}));
    // Messages a loading player did not get are not held back for it; the queues are empty after
    // the frame.
    EXPECT_EQ(server->GetQueue().ReliableCount() + server->GetQueue().UnreliableCount(), 0u);
}

// Goes through the states in order: waiting until an Update finds a player, active, then play once
// the world exists. The timers are checked in play.
TEST_F(HlkServerTest, StatesFollowTheFirstPlayerAndTheWorldAndTheTimersSend)
{
    EXPECT_EQ(server->GetState(), HLK_ServerState::kWaitingForPlayers);
    server->Update(0.1f);
    EXPECT_EQ(server->GetState(), HLK_ServerState::kWaitingForPlayers);
    Admit(1);
    server->Update(0.1f);
    EXPECT_EQ(server->GetState(), HLK_ServerState::kActive);
    EXPECT_EQ(log.Containing("   ---server state: server active").size(), 1u);
    SendGlobalEvent(HashString("Hearthlink_WorldCreated"));
    EXPECT_EQ(server->GetState(), HLK_ServerState::kPlay);
    // Entering play raises the achievement once. The repeated SetState below must not raise it
    // again.
    ASSERT_EQ(host.achievements.size(), 1u);
    EXPECT_EQ(host.achievements[0].first, 56);
    server->SetState(HLK_ServerState::kPlay);
    EXPECT_EQ(host.achievements.size(), 1u) << "the same state changes nothing";
    // The end of the game: one 98 per slot in use, to every active slot.
    server->Take();
    SendGlobalEvent(HashString("Hearthlink_ActivateEndGame"), Arguments1<bool>(true));
    const std::vector<Sent> end = server->Take();
    // One slot in use times one active player gives one message; with more players the count is
    // the product of the two.
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].id(), 98);
    EXPECT_EQ(end[0].bytes[1], 1);
    EXPECT_EQ(end[0].bytes[2], 1);
    EXPECT_FALSE(server->IsEndGame());
    // Presence entries expire in play.
    Deliver(
        [] {
            std::vector<uint8_t> m = Packet(101, 23);
            // Byte 9 marks the entry as an addition and the float at 19 is its lifetime in
            // seconds.
            m[9] = 1;
            SetF(m, 19, 0.15f);
            return m;
        }(),
        1);
    // The lifetime of 0.15 drops to 0.05 here, so the entry stays; the next 0.1 takes it below
    // zero and removes it.
    server->Update(0.1f);
    EXPECT_EQ(server->GetPresence().size(), 1u);
    server->Update(0.1f);
    EXPECT_TRUE(server->GetPresence().empty());
}

// A slot counts as in use while it holds a player's id, active or not. The list is built from
// those slots, one message each.
TEST_F(HlkServerTest, ThePlayerListGoesOutForEverySlotInUseWithLongNamesCut)
{
    Admit(1);
    Admit(2);
    // Takes a slot number: slot 1 belongs to player 2.
    server->OnPlayerDisconnected(1);
    server->Take();
    server->SendPlayerList(0);
    const std::vector<Sent> sent = server->Take();
    ASSERT_EQ(sent.size(), 2u) << "the inactive slot with an id is listed too";
    HLK_ClientMessages::PlayerRecordMsg first;
    HLK_ClientMessages::PlayerRecordMsg second;
    ASSERT_TRUE(HLK_ClientMessages::ReadPlayerRecord(sent[0].bytes.data(), 270, first));
    ASSERT_TRUE(HLK_ClientMessages::ReadPlayerRecord(sent[1].bytes.data(), 270, second));
    EXPECT_TRUE(first.first);
    EXPECT_EQ(first.player.storeId, 1u);
    EXPECT_TRUE(first.player.active);
    EXPECT_FALSE(second.player.active);
    EXPECT_EQ(second.player.slot, 1);
    // A name of 300 bytes of two-byte letters is cut to 248 bytes: no letter is split.
    HLK_PlayerSlot slot;
    // 150 letters of two bytes make 300. The 250-byte field must keep one byte for the NUL, which
    // leaves 249, and the last whole letter within that ends at 248.
    for (int i = 0; i < 150; ++i)
        slot.name += "\xC3\xA9";
    const NetMessages::Buffer record = HLK_ServerMessages::PlayerRecord(slot, 3);
    EXPECT_EQ(HLK_ClientMessages::FixedText(record.data() + 1, 250).size(), 248u);
}

// Sends each id from player 1, first at its minimum length and then one byte shorter. Both players
// are playing, so a relay has exactly one receiver and a broadcast has two.
TEST_F(HlkServerTest, TheHandlerTableAnswersAppliesRelaysOrDropsEachId)
{
    AdmitPlaying(1);
    AdmitPlaying(2);
    host.stocks[4] = 10;
    server->Take();
    enum Expect
    {
        // Dropped and Kept look the same on the wire, as neither sends anything. Kept marks ids
        // whose effect stays on the server or the host, and two of those effects are checked after
        // the loop.
        Dropped,
        RelayedToOthers,
        ToAll,
        AnsweredToSender,
        Kept,
    };
    struct Case
    {
        uint8_t id;
        Expect expect;
        // Compared only for AnsweredToSender, where it matters for 90, which is answered with 91.
        // In the other rows it is not read.
        uint8_t answerId;
    };
    const std::vector<Case> cases = {
        {4, ToAll, 4},
        {17, AnsweredToSender, 17},
        {18, AnsweredToSender, 18},
        {21, Kept, 0},
        {23, RelayedToOthers, 23},
        {32, RelayedToOthers, 32},
        {33, Dropped, 0},
        {39, Dropped, 0},
        {43, RelayedToOthers, 43},
        {58, RelayedToOthers, 58},
        {64, Dropped, 0},
        {66, Dropped, 0},
        {69, Kept, 0},
        {70, Kept, 0},
        {73, Dropped, 0},
        {84, Kept, 0},
        {90, AnsweredToSender, 91},
        {92, Kept, 0},
        {94, Kept, 0},
        {100, RelayedToOthers, 100},
        {104, RelayedToOthers, 104},
        {105, Dropped, 0},
        {3, Dropped, 0},
    };
    for (const Case& c : cases)
    {
        // At least one byte, so that an id with a minimum length of 0 still has room for the id
        // itself.
        const uint32_t length = std::max<uint32_t>(HLK_ServerMessages::MinLength(c.id), 1);
        std::vector<uint8_t> m = Packet(c.id, length);
        // The packet sets the sender's client state, so it has to say playing, or player 1 would
        // not be a playing player for the rows after it.
        if (c.id == 70)
            Set32(m, 1, HLK_ClientState::kPlaying);
        Deliver(m, 1);
        const std::vector<Sent> sent = server->Take();
        switch (c.expect)
        {
        case Dropped:
        case Kept: EXPECT_TRUE(sent.empty()) << int(c.id); break;
        case RelayedToOthers:
            ASSERT_EQ(sent.size(), 1u) << int(c.id);
            EXPECT_EQ(sent[0].to, 2u) << int(c.id);
            // A relay passes the packet on byte for byte, without adding the sender.
            EXPECT_EQ(sent[0].bytes, m) << int(c.id);
            break;
        case ToAll:
            ASSERT_EQ(sent.size(), 2u) << int(c.id);
            EXPECT_EQ(sent[0].to, 1u) << "chat comes back to its sender";
            break;
        case AnsweredToSender:
            ASSERT_EQ(sent.size(), 1u) << int(c.id);
            EXPECT_EQ(sent[0].to, 1u) << int(c.id);
            EXPECT_EQ(sent[0].id(), c.answerId) << int(c.id);
            break;
        }
        // A packet one byte short of its id's fields is never read.
        if (length > 1)
        {
            m.pop_back();
            Deliver(m, 1);
            EXPECT_TRUE(server->Take().empty()) << "short " << int(c.id);
        }
    }
    EXPECT_TRUE(server->GetSlots()[0].worldWanted);
    // The rain spell reaches the host whole, once: its short copy was never read.
    ASSERT_EQ(host.rainSpells.size(), 1u);
    EXPECT_EQ(host.rainSpells[0].size(), HLK_ServerMessages::MinLength(21));
    // A stranger is heard only for the greeting, the join request, the leave notice and the ping.
    for (uint8_t id : {4, 17, 23, 69, 75, 101})
    {
        Deliver(Packet(id, HLK_ServerMessages::MinLength(id)), 999);
        EXPECT_TRUE(server->Take().empty()) << int(id);
    }
    // The ping is answered even to a peer without a slot.
    Deliver(Packet(90, 5), 999);
    EXPECT_EQ(server->Take().size(), 1u);
    // Empty and mislabelled packets.
    server->Dispatch(4, nullptr, 0, 1);
    const std::vector<uint8_t> chat = Packet(4, 266);
    // The id argument says 5 while the first byte of the packet is 4. Dispatch drops a packet when
    // the two disagree, even if its length is right.
    server->Dispatch(5, chat.data(), 266, 1);
    EXPECT_TRUE(server->Take().empty());
}

// A change is applied whole or not at all: a result below zero or an overflow leaves the stock as
// it was and sends nothing, instead of being clamped.
TEST_F(HlkServerTest, StockChangesAndTakeOneKeepTheStockInRange)
{
    AdmitPlaying(1);
    AdmitPlaying(2);
    server->Take();
    host.stocks[4] = 10;
    // Index, delta and two further values. The last two are 7 and 8 so that a mix-up of fields
    // would show in the answer.
    auto change = [](int32_t index, int32_t delta) {
        std::vector<uint8_t> m = Packet(75, 17);
        Set32(m, 1, index);
        Set32(m, 5, delta);
        Set32(m, 9, 7);
        Set32(m, 13, 8);
        return m;
    };
    struct Case
    {
        int32_t index;
        int32_t delta;
        // The value of stock 4 after the step, also in the row that addresses index 5. The rows
        // build on each other, so their order matters.
        int32_t stockAfter;
        size_t messages;
    };
    // From 10: -3 gives 7. -8 would give -1 and is refused, INT32_MAX + 7 would overflow, and
    // index 5 has no stock. -7 gives exactly 0, which is allowed.
    for (const Case& c :
         std::vector<Case>{{4, -3, 7, 2}, {4, -8, 7, 0}, {4, INT32_MAX, 7, 0}, {5, 1, 7, 0}, {4, -7, 0, 2}})
    {
        Deliver(change(c.index, c.delta), 1);
        const std::vector<Sent> sent = server->Take();
        EXPECT_EQ(host.stocks[4], c.stockAfter) << c.delta;
        ASSERT_EQ(sent.size(), c.messages) << c.delta;
        if (!sent.empty())
        {
            EXPECT_EQ(sent[0].to, 1u) << "the sender hears the change too";
            // The answer puts the new stock at offset 5, so the delta and the value 7 sit four
            // bytes further on than in the request.
            EXPECT_EQ(Read32(sent[0].bytes, 5), c.stockAfter);
            EXPECT_EQ(Read32(sent[0].bytes, 9), c.delta);
            EXPECT_EQ(Read32(sent[0].bytes, 13), 7);
        }
    }
    host.stocks.erase(5);
    host.stocks[4] = 1;
    std::vector<uint8_t> take = Packet(80, 17);
    Set32(take, 1, 11);
    // The stock to take from is at offset 9. The 11 at offset 1 is only handed back in the final
    // 81, which goes to the asker alone.
    Set32(take, 9, 4);
    Deliver(take, 2);
    std::vector<Sent> sent = server->Take();
    // With two players: the change of -1 is announced first, then the asker gets its 81 last.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].id(), 74);
    EXPECT_EQ(Read32(sent[0].bytes, 1), 1004) << "the resource's id field";
    EXPECT_EQ(Read32(sent[0].bytes, 9), -1);
    EXPECT_EQ(sent[2].id(), 81);
    EXPECT_EQ(sent[2].to, 2u);
    EXPECT_EQ(Read32(sent[2].bytes, 1), 11);
    Deliver(take, 2);
    EXPECT_TRUE(server->Take().empty()) << "a stock of 0 answers nothing";
}

// A technology opens when its votes reach half of the active players, compared as a fraction: four
// players need 2 and three need 1.5, so 2 votes.
TEST_F(HlkServerTest, TheTechnologyVoteOpensAtHalfTheActivePlayers)
{
    // Each voter below sends state 1 and then state 2 for the same technology.
    auto vote = [&](uint64_t peer, int32_t tech, uint8_t state) {
        std::vector<uint8_t> m = Packet(87, 10);
        Set32(m, 1, tech);
        m[5] = state;
        Deliver(m, peer);
    };
    for (uint64_t peer = 1; peer <= 4; ++peer)
        AdmitPlaying(peer);
    server->Take();
    // Two of four: 2 >= 2.0.
    for (uint64_t peer : {1, 2})
    {
        vote(peer, 5, 1);
        vote(peer, 5, 2);
    }
    const std::vector<Sent> opened = server->Take();
    // One message to each of the four and none before the threshold: the votes themselves are not
    // relayed.
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0].id(), 87);
    EXPECT_EQ(opened[0].bytes[5], 2);
    // Player 4 did not vote and still has the technology recorded.
    EXPECT_EQ(server->GetPlayerData()[3].technologies.size(), 1u);
    // One of three: 1 < 1.5.
    server->OnPlayerDisconnected(3);
    server->Take(); // the leave notices
    vote(1, 6, 1);
    vote(1, 6, 2);
    EXPECT_TRUE(server->Take().empty());
    server->RecountTechnologyVotes();
    EXPECT_EQ(server->Take().size(), 3u) << "the recount opens 5 again for the three, not 6";
}

TEST_F(HlkServerTest, SharesLevelsStatisticsPresenceAndCreatureControl)
{
    for (uint64_t peer = 1; peer <= 3; ++peer)
        AdmitPlaying(peer);
    server->Take();
    std::vector<uint8_t> share = Packet(86, 5);
    Set32(share, 1, 5);
    Deliver(share, 1);
    std::vector<Sent> sent = server->Take();
    ASSERT_EQ(sent.size(), 2u);
    // The two other players get 2 each out of 5 and the sender gets nothing, so 4 of the 5 are
    // handed out.
    EXPECT_EQ(Read32(sent[0].bytes, 1), 2);
    EXPECT_EQ(server->GetPlayerData()[0].experience, 0);
    EXPECT_EQ(server->GetPlayerData()[1].experience, 2);

    // Set to the same level as the packet below reports, and that report then schedules one wave.
    host.waveLevel = 3;
    std::vector<uint8_t> level = Packet(85, 9);
    Set32(level, 1, 3);
    Set32(level, 5, 40);
    Deliver(level, 2);
    EXPECT_EQ(host.wavesScheduled, 1);
    EXPECT_EQ(host.levelEvents, std::vector<int32_t>{3});
    EXPECT_EQ(server->GetSlots()[1].level, 3);
    EXPECT_EQ(server->Take().size(), 9u) << "the list of three to each of the three";

    // Indices 0 and 6 are read back below; 7 and 255 have no expectation of their own.
    for (uint8_t index : {0, 6, 7, 255})
    {
        std::vector<uint8_t> statistic = Packet(97, 6);
        statistic[1] = index;
        SetF(statistic, 2, 1.0f);
        Deliver(statistic, 3);
    }
    // The index byte is not set here, so this aims at statistic 0, which must still hold the 1.0
    // from the loop.
    std::vector<uint8_t> notANumber = Packet(97, 6);
    SetF(notANumber, 2, std::numeric_limits<float>::quiet_NaN());
    Deliver(notANumber, 3);
    EXPECT_FLOAT_EQ(server->GetPlayerData()[2].statistics[0], 1.0f);
    EXPECT_FLOAT_EQ(server->GetPlayerData()[2].statistics[6], 1.0f);

    auto presence = [](uint64_t object, bool add) {
        std::vector<uint8_t> m = Packet(101, 23);
        Set64(m, 1, object);
        m[9] = add ? 1 : 0;
        m[10] = 1;
        Set32(m, 11, 3);
        Set32(m, 15, 4);
        SetF(m, 19, 10.0f);
        return m;
    };
    Deliver(presence(100, true), 1);
    sent = server->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Read32(sent[0].bytes, 18), 1);
    Deliver(presence(200, true), 2);
    sent = server->Take();
    // An addition sends the list again: the earlier entry 100 first, then 200.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].to, 1u);
    EXPECT_EQ(NetMessages::GetU64(sent[0].bytes.data() + 1), 100u);
    EXPECT_EQ(NetMessages::GetU64(sent[1].bytes.data() + 1), 200u);
    EXPECT_EQ(Read32(sent[1].bytes, 18), 2);
    // No entry has object 0, yet one entry goes: a removal is not matched by the object it names.
    // It also sends nothing.
    Deliver(presence(0, false), 1);
    EXPECT_EQ(server->GetPresence().size(), 1u);
    EXPECT_TRUE(server->Take().empty());
    // Ten additions more than one slot may hold, each with a different object. The surplus must
    // not grow the list, and the entry left by another player does not count toward this limit.
    for (size_t i = 0; i < HLK_Server::kMaxPresencePerSlot + 10; ++i)
        Deliver(presence(i, true), 3);
    server->Take();
    EXPECT_EQ(server->GetPresence().size(), 1 + HLK_Server::kMaxPresencePerSlot);

    // Creature control: owned by another player, asked on; unknown, answered free.
    host.creatures[9] = HLK_CreatureControl{true, true, 1};
    std::vector<uint8_t> control = Packet(95, 9);
    Set64(control, 1, 9);
    Deliver(control, 1);
    sent = server->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, 2u);
    EXPECT_EQ(sent[0].id(), 95);
    // The host has no creature 10, so there is no owner to ask and the server answers with a 43
    // itself.
    Set64(control, 1, 10);
    Deliver(control, 1);
    sent = server->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id(), 43);
    EXPECT_EQ(sent[0].bytes.size(), 54u);
    EXPECT_EQ(sent[0].bytes[40], 1);
}

// Player 2 places the entity, so the owner on the host is slot 1 and only player 1 is told.
TEST_F(HlkServerTest, PlacedEntitiesAndCreatureStatesGoToTheRightPlayers)
{
    AdmitPlaying(1);
    AdmitPlaying(2);
    server->Take();
    std::vector<uint8_t> place = Packet(83, 23);
    Set64(place, 1, 0xABCDEFull);
    Set32(place, 9, 500);
    SetF(place, 13, 130.5f);
    SetF(place, 17, 70.0f);
    // The bytes FE FF, low byte first, are 0xFFFE, which is -2 as a signed 16-bit value. Without
    // sign extension it would arrive as 65534.
    place[21] = 0xFE;
    place[22] = 0xFF;
    Deliver(place, 2);
    ASSERT_EQ(host.placed.size(), 1u);
    EXPECT_EQ(host.placed[0].owner, 1);
    EXPECT_EQ(host.placed[0].variant, -2) << "the variant is sign-extended";
    EXPECT_FALSE(host.placed[0].sending) << "placing sends no messages of its own";
    // The flag is off during the placing, as sending above shows, and must be on again afterwards,
    // or the host's later messages would stay silent.
    EXPECT_TRUE(NetNotifyFlag);
    std::vector<Sent> sent = server->Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, 1u);
    EXPECT_EQ(sent[0].bytes.size(), 83u);
    EXPECT_EQ(Read32(sent[0].bytes, 1), 1);
    EXPECT_EQ(NetMessages::GetU32(sent[0].bytes.data() + 13), 501u) << "the copy shown to others";
    EXPECT_EQ(Read32(sent[0].bytes, 25), -2);
    // An unknown template, and a position that is no number, place nothing.
    Set32(place, 9, 0);
    Deliver(place, 2);
    // Puts the known template back so that the infinite position is the only reason left to refuse
    // the packet.
    Set32(place, 9, 500);
    SetF(place, 13, std::numeric_limits<float>::infinity());
    Deliver(place, 2);
    EXPECT_EQ(host.placed.size(), 1u);
    EXPECT_TRUE(server->Take().empty());

    std::vector<uint8_t> ask = Packet(99, 9);
    Set64(ask, 1, 77);
    Deliver(ask, 1);
    sent = server->Take();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes.size(), 54u);
    EXPECT_EQ(sent[1].id(), 50);
    // 59 bytes are 9 bytes ahead of the state and the 50 bytes of state.
    EXPECT_EQ(sent[1].bytes.size(), 59u) << "at most 50 bytes of packed state";
    Set64(ask, 1, 0);
    Deliver(ask, 1);
    EXPECT_TRUE(server->Take().empty());
}

// While the server is live, NetworkHelper hands messages to the server's queue: false for the
// reliable one, true for the unreliable one. Dismissing the server ends that.
TEST_F(HlkServerTest, TheHostsMessagesGoIntoTheServersQueuesUntilItCloses)
{
    const uint8_t bytes[2] = {30, 1};
    NetworkHelper::SendMessage(NetMessages::CopyMessage(bytes, 2), false);
    NetworkHelper::SendMessage(NetMessages::CopyMessage(bytes, 2), true);
    EXPECT_EQ(server->GetQueue().ReliableCount(), 1u);
    EXPECT_EQ(server->GetQueue().UnreliableCount(), 1u);
    server->SetDismissed(true);
    EXPECT_FALSE(NetworkHelper::IsHlkServerLive());
    NetworkHelper::SendMessage(NetMessages::CopyMessage(bytes, 2), false);
    EXPECT_EQ(server->GetQueue().ReliableCount(), 1u);
    // This queue belongs to NetworkHelper and not to the fixture, so a message left in it could
    // reach a later test.
    NetworkHelper::GetQueue().Clear();
    // Without this machine's own client the wave countdown goes to nobody.
    Admit(1);
    server->Take();
    SendGlobalEvent(HashString("FiveSecondsTicker"));
    EXPECT_TRUE(server->Take().empty());
}

TEST_F(HlkServerTest, HostilePacketsOfTheHandshakeAndTheHandlersAreDropped)
{
    // A ticket length past its field: dropped without an answer or a check.
    std::vector<uint8_t> request = ConnectRequest(5, "secret");
    // The ticket length sits right after the id byte and the 250-byte name, at 1 + 250 = 251.
    Set32(request, 251, 1025);
    Deliver(request, 5);
    EXPECT_TRUE(server->Take().empty());
    EXPECT_TRUE(server->auths.empty());
    // A name filling its whole field without a NUL is read within the field.
    request = ConnectRequest(5, "secret");
    // Fills bytes 1 to 250 and stops before the ticket length at 251, so the rest of the request
    // stays valid.
    std::fill(request.begin() + 1, request.begin() + 251, 'n');
    Deliver(request, 5);
    server->OnAuthCompleted(true, 0);
    ASSERT_EQ(server->FindSlotById(5), 0);
    // The slot keeps all 250 letters; only the outgoing record is shortened, to 249.
    EXPECT_EQ(server->GetSlots()[0].name, std::string(250, 'n'));
    const std::vector<Sent> sent = server->Take();
    ASSERT_FALSE(sent.empty());
    server->SendPlayerList(0);
    const std::vector<Sent> list = server->Take();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(HLK_ClientMessages::FixedText(list[0].bytes.data() + 1, 250), std::string(249, 'n'))
        << "cut to leave its NUL";

    AdmitPlaying(6);
    server->Take();
    // Game events and presence entries whose floats are no numbers.
    std::vector<uint8_t> event = Packet(40, 17);
    SetF(event, 5, std::numeric_limits<float>::quiet_NaN());
    Deliver(event, 6);
    std::vector<uint8_t> presence = Packet(101, 23);
    // Marks an addition, so that the infinite lifetime is what gets it refused. Such a lifetime
    // would never count down to its end.
    presence[9] = 1;
    SetF(presence, 19, std::numeric_limits<float>::infinity());
    Deliver(presence, 6);
    EXPECT_TRUE(server->Take().empty());
    EXPECT_TRUE(server->GetPresence().empty());
}

TEST_F(HlkServerTest, OnlyThisMachinesOwnClientMaySkipThePassword)
{
    // Replaces the store with one whose logged-on user is known. The user must be set before the
    // backend is moved into Init, and the client is created after that so it can read its own id.
    Store::Shutdown();
    auto backend = std::make_unique<Store::OfflineStoreBackend>("");
    const Store::UserId own = backend->CreateUser("Host");
    backend->SetLoggedOnUser(own);
    Store::Init(std::move(backend));
    HLK_Client* client = HLK_Client::CreateInstance();
    ASSERT_EQ(client->GetOwnStoreId(), own);
    // The same empty password, missing greeting and exempt byte that a stranger is refused for.
    // The sender's id matching the local client's own id makes the difference.
    Deliver(ConnectRequest(own, "", false, true), own);
    server->OnAuthCompleted(true, 0);
    EXPECT_EQ(server->FindSlotById(own), 0);
    EXPECT_TRUE(server->GetSlots()[0].host);
    // The same byte from anyone else is refused for its password.
    Deliver(ConnectRequest(own + 1, "", false, true), own + 1);
    const std::vector<Sent> sent = server->Take();
    ASSERT_FALSE(sent.empty());
    // The admission's messages were not taken, so sent begins with those and the refusal is the
    // last one.
    EXPECT_EQ(sent.back().to, own + 1);
    EXPECT_EQ(Read32(sent.back().bytes, 1), HLK_RefuseReason::kWrongPassword);
    // The client goes before the store that it got its own id from.
    HLK_Client::DestroyInstance();
    Store::Shutdown();
}
