// The older network layer: its states and sessions with the reputation, the per-frame batches and
// the helper's queues, the messages both ends apply, the joining end's probe, world chunks and
// speeds, the hosting end's colours, views, relays and speeds, the store transports' failures,
// and a host and a joining player reaching PLAYING over one store.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "tests/Game/net/OlderNetFixture.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <array>
#include <set>

using namespace oldnettest;

namespace
{
// A base that records its sends.
class RecordingBase : public NetworkBase
{
public:
    // One recorded send. The bytes are a copy, as the caller's buffer may be gone when the test
    // looks. The flag has two meanings: no delay for an unreliable send, send now for a reliable
    // one.
    struct Send
    {
        std::vector<uint8_t> bytes;
        bool reliable = false;
        bool flag = false;
    };
    void SendUnreliable(const uint8_t* data, uint32_t size, bool noDelay) override
    {
        sends.push_back({std::vector<uint8_t>(data, data + size), false, noDelay});
    }
    void SendReliable(const uint8_t* data, uint32_t size, bool sendNow) override
    {
        sends.push_back({std::vector<uint8_t>(data, data + size), true, sendNow});
    }
    // Goes straight to PLAYING without a handshake, which also begins the session and sets its
    // flag in the store. A test that calls it should end the session unless it wants the flag left
    // behind.
    void Play() { SetState(kPlaying); }
    std::vector<Send> sends;
};

// Replaces the online check with a switch, so a test can tell the two outcomes of a lost
// connection apart: online the session flag is cleared, offline it stays set.
class OnlineClientLink : public MatchClientLink
{
public:
    using MatchClientLink::MatchClientLink;
    bool online = true;

protected:
    bool IsLocalUserOnline() const override { return online; }
};

// Another machine's creature of the combat layer, with four animation slots.
class CreatureCopy : public Battle
{
public:
    // Four slots make the indices 0 to 3 valid; the records below name animations within that
    // range.
    CreatureCopy() : Battle(String(), nullptr) { GetAnimations().resize(4); }
    bool IsReplica() const override { return true; }
};

// The same switch for the hosting end, whose failure handling is run in both settings.
class OnlineServerLink : public MatchServerLink
{
public:
    bool online = true;

protected:
    bool IsLocalUserOnline() const override { return online; }
};
} // namespace

// The session flag is a statistic in the store, so it outlives the network object. Entering
// PLAYING sets it and EndSession clears it; a new session that finds it already set takes the last
// one for broken off and lowers the reputation.
TEST_F(OlderNetTest, SessionsBeginOnceEndOnlyWhenBegunAndACrashLowersTheReputationOnce)
{
    {
        RecordingBase base;
        EXPECT_EQ(base.GetState(), INetwork::kIdle);
        base.Start();
        EXPECT_EQ(base.GetState(), INetwork::kStarted);
        // Ending a session that never began changes no statistic and logs nothing.
        base.EndSession();
        EXPECT_TRUE(LogLines().empty());
        EXPECT_EQ(Stat(hostId, Lobby::kIncreasesStat), 0);
        // READY_SYNC is logged as a change of state but begins no session; the begin line counted
        // below comes from PLAYING.
        base.SetState(INetwork::kReadySync);
        base.Play();
        // The repeated state is no change: the counts below stay at one, so the session is not
        // begun again and does not mistake its own flag for a broken one.
        base.Play();
        EXPECT_EQ(CountLines("change state to READY_SYNC"), 1);
        EXPECT_EQ(CountLines("change state to PLAYING"), 1);
        EXPECT_EQ(CountLines("Begin multiplayer session."), 1);
        EXPECT_EQ(Stat(hostId, NetworkBase::kSessionFlagStat), 1);
        base.EndSession();
        // The second end finds the flag already cleared, so the reputation rises by one and not by
        // two.
        base.EndSession();
        EXPECT_EQ(CountLines("Success end multiplayer session."), 1);
        EXPECT_EQ(Stat(hostId, NetworkBase::kSessionFlagStat), 0);
        EXPECT_EQ(Stat(hostId, Lobby::kReputationStat), 1);
        EXPECT_EQ(Stat(hostId, Lobby::kIncreasesStat), 1);
    }
    {
        // The program ends during a match: the flag stays set.
        RecordingBase crashed;
        // The object leaves its scope without EndSession, and its destructor does not clear the
        // flag either. That is what the next object finds.
        crashed.Play();
    }
    LogLines().clear();
    RecordingBase next;
    next.Play();
    EXPECT_EQ(CountLines("Last multiplayer session is not ended correctly. Decrement reputation."), 1);
    // The first block earned 1, and the penalty of 2 brings it to -1, so the reputation can go
    // below zero.
    EXPECT_EQ(CountLines("You reputation decrement(-2) to: -1"), 1);
    EXPECT_EQ(Stat(hostId, Lobby::kDecreasesStat), 1);
    EXPECT_EQ(Stat(hostId, Lobby::kReputationStat), -1);
    // The penalty is for the old session; the new one has set the flag again for itself.
    EXPECT_EQ(Stat(hostId, NetworkBase::kSessionFlagStat), 1);
}

// A message is 162 bytes: the id at 0, five places of 32 bytes from byte 1, and the number of used
// places at 161. Thirteen records therefore go as 5, 5 and 3.
TEST_F(OlderNetTest, CreatureStatesGoFiveToAMessageAndTheLastHoldsTheRest)
{
    new EnemyManager();
    struct Case
    {
        int records;
        std::vector<uint8_t> counts;
    };
    // Five records fill one message exactly and must not be followed by an empty one, none send
    // nothing, and 200 show that one frame has no limit on the number of messages.
    const Case cases[] = {{13, {5, 5, 3}}, {5, {5}}, {6, {5, 1}},
                          {1, {1}},        {0, {}},  {200, std::vector<uint8_t>(40, 5)}};
    for (const Case& c : cases)
    {
        RecordingBase base;
        for (int r = 0; r < c.records; ++r)
        {
            EnemyManager::StateRecord record{};
            // The first byte numbers the record so that its order can be checked, and the last
            // byte is set to a value other than zero. A place reused without clearing would show
            // that 0xEE at byte 32 + 32 * r, the last byte of place r.
            record[0] = static_cast<uint8_t>(r);
            record[31] = 0xEE;
            EnemyManager::Instance()->QueueStateRecord(record);
        }
        // Outside PLAYING nothing goes and nothing is taken.
        base.Update(0.1f);
        // The records must survive this frame in the manager, or the counts after Play would come
        // out too small.
        EXPECT_TRUE(base.sends.empty());
        base.Play();
        base.Update(0.1f);
        std::vector<uint8_t> counts;
        int next = 0;
        for (const RecordingBase::Send& send : base.sends)
        {
            ASSERT_EQ(send.bytes.size(), 162u);
            EXPECT_EQ(send.bytes[0], 27);
            EXPECT_FALSE(send.reliable);
            EXPECT_TRUE(send.flag) << "no delay";
            counts.push_back(send.bytes[161]);
            // The counter runs on across the messages, so a record that is lost, repeated or out
            // of order fails here.
            for (int r = 0; r < send.bytes[161]; ++r, ++next)
                EXPECT_EQ(send.bytes[static_cast<size_t>(1 + 32 * r)], static_cast<uint8_t>(next));
            // The unused places of the last message stay empty.
            for (int r = send.bytes[161]; r < 5; ++r)
                EXPECT_EQ(send.bytes[static_cast<size_t>(32 + 32 * r)], 0);
        }
        EXPECT_EQ(counts, c.counts) << c.records;
        EXPECT_TRUE(EnemyManager::Instance()->GetStateRecords().empty());
        // Clears the session flag; without it the next case would begin by lowering the
        // reputation.
        base.EndSession();
    }
    EnemyManager::ReleaseInstance();
}

// One frame empties several sources in a fixed order: positions (28), cell flags (26), block
// effects (33), sounds (38), then the helper's unreliable queue (35) and its reliable one (57,
// 44).
TEST_F(OlderNetTest, APlayingFrameSendsTheBatchesInOrderThenTheHelpersQueues)
{
    new EnemyManager();
    RecordingBase base;
    // The clock is set to a value that cannot be mistaken for a default, as the position messages
    // carry it.
    recording.sessionClock = 42.0f;
    EnemyManager::PositionRecord first{};
    first[0] = 1;
    EnemyManager::PositionRecord second{};
    second[0] = 2;
    EnemyManager::Instance()->QueuePositionRecord(first);
    EnemyManager::Instance()->QueuePositionRecord(second);
    // The last field tells whether the entry has gone already. The middle one has, so three
    // entries make two messages.
    world.pending.cellFlags = {{1, 2, 0x0104, 7, false}, {3, 4, 1, 0, true}, {5, 6, 2, 1, false}};
    world.pending.sounds = {{9, 10.0f, 20.0f}};
    world.pending.blockEffects = {{7, 8, 3}, {-1, 9, 0x102}};
    // The second argument chooses the unreliable queue. Message 35 is pushed last but leaves
    // before 57 and 44, as the unreliable queue is sent first.
    NetworkHelper::Push(NetMessages::MakeMessage(57, 6), false);
    NetworkHelper::Push(NetMessages::MakeMessage(44, 22), false);
    NetworkHelper::Push(NetMessages::MakeMessage(35, 21), true);
    base.Update(0.1f);
    EXPECT_TRUE(base.sends.empty());
    // The count is 2 and not 3 because message 35 lies in the other queue.
    EXPECT_EQ(NetworkHelper::GetQueue().ReliableCount(), 2u) << "the queues wait for PLAYING";
    base.Play();
    base.Update(0.1f);
    std::vector<uint8_t> ids;
    for (const RecordingBase::Send& send : base.sends)
        ids.push_back(send.bytes[0]);
    EXPECT_EQ(ids, (std::vector<uint8_t>{28, 28, 26, 26, 33, 33, 38, 35, 57, 44}));
    EXPECT_FALSE(world.tookDropsById) << "the older layer takes the drops of the queued cells";
    // Position records go from the end, each with the session clock.
    EXPECT_EQ(base.sends[0].bytes[5], 2);
    EXPECT_EQ(NetMessages::GetF32(base.sends[0].bytes.data() + 1), 42.0f);
    // Only unsent cell flags go; the last of the list flushes.
    EXPECT_EQ(NetMessages::GetU32(base.sends[2].bytes.data() + 1), 1u);
    // The cell takes bytes 1 to 8 and the flags follow with the low byte first, so 0x0104 arrives
    // as 0x04, 0x01.
    EXPECT_EQ(base.sends[2].bytes[9], 0x04);
    EXPECT_EQ(base.sends[2].bytes[10], 0x01);
    EXPECT_FALSE(base.sends[2].flag);
    // Message 3 holds the last unsent entry. Holding the flush until then lets the entries before
    // it travel together.
    EXPECT_TRUE(base.sends[3].flag);
    // The block effects: cell and kind, the last of the list flushing.
    EXPECT_EQ(base.sends[4].bytes.size(), 13u);
    EXPECT_EQ(NetMessages::GetU32(base.sends[4].bytes.data() + 5), 8u);
    EXPECT_EQ(base.sends[4].bytes[9], 3);
    // A column of -1 passes through unchanged: the sending side does not check the cells of block
    // effects.
    EXPECT_EQ(static_cast<int32_t>(NetMessages::GetU32(base.sends[5].bytes.data() + 1)), -1);
    EXPECT_EQ(base.sends[5].bytes[9], 0x02) << "the kind's low byte";
    EXPECT_TRUE(base.sends[4].reliable);
    EXPECT_FALSE(base.sends[4].flag);
    EXPECT_TRUE(base.sends[5].flag);
    EXPECT_FALSE(base.sends[7].reliable);
    EXPECT_TRUE(base.sends[8].reliable);
    EXPECT_FALSE(base.sends[8].flag);
    // In the reliable queue too, message 57 waits and the last one, 44, flushes.
    EXPECT_TRUE(base.sends[9].flag);
    EXPECT_EQ(NetworkHelper::GetQueue().ReliableCount(), 0u);
    base.EndSession();
    EnemyManager::ReleaseInstance();
}

// A batch of the partner's creature states: each record goes to the creature its id names, which
// takes the values; a record of an unknown creature and the places past the count are skipped.
TEST_F(OlderNetTest, ABatchOfCreatureStatesReachesTheCreaturesItsRecordsName)
{
    // The creatures live in an inner block, so both managers outlive them and are released after
    // they are gone.
    auto* objects = new GameObjectManager();
    new EnemyManager();
    {
        CreatureCopy first;
        CreatureCopy second;
        first.SetNetworkId(0x51);
        second.SetNetworkId(0x52);
        // A record as the owner's creature queues it: id, animation, health, maximum, facing,
        // animation speed and display code.
        auto putRecord = [](std::vector<uint8_t>& m, size_t at, uint64_t id, int32_t animation, float health) {
            // Offsets count from the start of a place: the id takes 8 bytes, then come animation
            // at 8, health at 12, maximum at 16, facing at 20, speed at 24 and display code at 28.
            // The byte 0xFF is read as a signed facing of -1.
            Put64(m, at, id);
            Put32(m, at + 8, static_cast<uint32_t>(animation));
            PutF(m, at + 12, health);
            PutF(m, at + 16, 40.0f);
            m[at + 20] = 0xFF;
            PutF(m, at + 24, 1.0f);
            m[at + 28] = 9;
        };
        auto batch = Msg(27, 162);
        // The first record names the second creature, so matching by position instead of by id
        // would fail. The unknown 0x99 stands in the middle to show that the records after it are
        // still read.
        putRecord(batch, 1, 0x52, 2, 25.0f);
        putRecord(batch, 33, 0x99, 1, 5.0f);
        putRecord(batch, 65, 0x51, 3, 31.0f);
        // Past the count: not applied.
        putRecord(batch, 97, 0x52, 1, 1.0f);
        // Three places count. The fourth would set the second creature's health to 1, which the
        // checks below would notice.
        batch[161] = 3;
        RecordingBase base;
        base.Dispatch(27, batch.data(), 162, players[0]);
        EXPECT_FLOAT_EQ(first.AI::GetHealth(), 31.0f);
        EXPECT_EQ(first.GetAnimationIndex(), 3);
        EXPECT_EQ(first.GetFacing(), -1);
        EXPECT_FLOAT_EQ(second.AI::GetHealth(), 25.0f);
        EXPECT_FLOAT_EQ(second.AI::GetMaxHealth(), 40.0f);
        EXPECT_EQ(second.GetAnimationIndex(), 2);
        EXPECT_EQ(second.GetRecordByteB(), 9);
        // A count above the five places is refused whole.
        putRecord(batch, 1, 0x52, 0, 3.0f);
        // Six places would end at byte 193, past the 162 of the message. Even the first place,
        // which is valid in itself, is not applied: the health stays 25 and does not become 3.
        batch[161] = 6;
        base.Dispatch(27, batch.data(), 162, players[0]);
        EXPECT_FLOAT_EQ(second.AI::GetHealth(), 25.0f);
    }
    EnemyManager::ReleaseInstance();
    delete objects;
}

// The handlers are called directly on a base that never entered PLAYING, so these messages are
// applied whatever the state. Each part checks a good message next to ones with a bad count or
// cell, where it has any.
TEST_F(OlderNetTest, MessagesBothEndsApplyAndTheirBadCountsAndCells)
{
    RecordingBase base;
    // Twenty columns and ten rows, so the last valid cell is 19, 9.
    world.Resize(20, 10);
    // 57: the partner's counter.
    auto total = Msg(57, 6);
    // The partner's counter 6 is kept in entry 13, seven places further on. The joining end's test
    // shows the same shift: 2, 3 and 4 belong to 9, 10 and 11.
    total[1] = 6;
    PutF(total, 2, 12.0f);
    base.Dispatch(57, total.data(), 6, players[0]);
    EXPECT_EQ(MatchStatistics::Get(13), 12.0f);
    // 62: a parcel beside home; counts beyond the message or its ten places are dropped.
    struct ParcelCase
    {
        int32_t count;
        bool delivered;
    };
    // The message is 45 bytes: the id, a count and ten items of four bytes. Ten is the last count
    // that fits, 11 would read past the end, and 0 is still delivered as an empty parcel.
    for (const ParcelCase& c :
         {ParcelCase{3, true}, ParcelCase{10, true}, ParcelCase{11, false}, ParcelCase{-1, false}, ParcelCase{0, true}})
    {
        match.parcels.clear();
        match.parcelItems.clear();
        auto parcel = Msg(62, 45);
        Put32(parcel, 1, static_cast<uint32_t>(c.count));
        for (int i = 0; i < 10; ++i)
            Put32(parcel, static_cast<size_t>(5 + 4 * i), static_cast<uint32_t>(100 + i));
        base.Dispatch(62, parcel.data(), 45, players[0]);
        ASSERT_EQ(match.parcels.size(), c.delivered ? 1u : 0u) << c.count;
        if (!c.delivered)
            continue;
        EXPECT_EQ(match.parcelItems[0].size(), static_cast<size_t>(c.count));
        const int32_t dx = match.parcels[0].first - 10;
        // The column may be any of the two on either side of home, but not home's own, so the test
        // accepts four values. The row is one less than home's 5.
        EXPECT_TRUE(dx == -2 || dx == -1 || dx == 1 || dx == 2) << dx;
        EXPECT_EQ(match.parcels[0].second, 4);
    }
    // 60 and 55: cells outside the grid are dropped.
    auto peer = Msg(60, 9);
    // The last cell inside, then one column too far, then a negative one; a single entry in
    // peerCells shows that both edges are checked.
    Put32(peer, 1, 19);
    Put32(peer, 5, 9);
    base.Dispatch(60, peer.data(), 9, players[0]);
    Put32(peer, 1, 20);
    base.Dispatch(60, peer.data(), 9, players[0]);
    Put32(peer, 1, static_cast<uint32_t>(-1));
    base.Dispatch(60, peer.data(), 9, players[0]);
    EXPECT_EQ(match.peerCells, (std::vector<std::pair<int32_t, int32_t>>{{19, 9}}));
    auto spot = Msg(55, 9);
    Put32(spot, 1, 4);
    // The column is fine and the row of 40 is not, so checking columns alone would let this
    // through.
    Put32(spot, 5, 40);
    base.Dispatch(55, spot.data(), 9, players[0]);
    EXPECT_TRUE(match.spotsOff.empty());
    // 31: the partner's dwarf comes with its colour.
    auto dwarf = Msg(31, 129);
    Put64(dwarf, 1, 0x77);
    dwarf[9] = 1;
    Put32(dwarf, 117, 0xFF3FE900u);
    dwarf[125] = 1;
    base.Dispatch(31, dwarf.data(), 129, players[0]);
    EXPECT_EQ(world.dwarfSpawns, (std::vector<hlktest::FixtureWorld::DwarfSpawn>{{true, 0x3FE900, false, 0x77}}));
    // 34: a placed entity the partner made is a remote copy here, whatever slot the message names.
    auto entity = Msg(34, 83);
    Put32(entity, 1, 0);
    Put64(entity, 5, 0x88);
    Put32(entity, 13, 0x1234u);
    PutF(entity, 17, 90.0f);
    PutF(entity, 21, 30.0f);
    base.Dispatch(34, entity.data(), 83, players[0]);
    ASSERT_EQ(world.itemSpawns.size(), 1u);
    EXPECT_TRUE(world.itemSpawns[0].alwaysRemote);
    // 5: the partner's disconnect ends a war match; the banner tells in any match.
    for (int32_t kind : {MatchStatistics::kMatchFriends, MatchStatistics::kMatchWar})
    {
        MatchKind = kind;
        MatchOverFlag = false;
        recording.banners.clear();
        // The id is the whole message, so it can be dispatched without any further bytes.
        const uint8_t bye = 5;
        base.Dispatch(5, &bye, 1, players[0]);
        EXPECT_EQ(MatchOverFlag, kind == MatchStatistics::kMatchWar);
        EXPECT_EQ(recording.banners, (std::vector<std::u16string>{u"[Disconnect]"}));
    }
    // 53: the opponent's defeat wins a war match.
    MatchResult = MatchStatistics::kResultReturnHome;
    // MatchKind is still kMatchWar from the last round of the loop above. Reordering those kinds
    // would move the defeat into a friends' match.
    auto defeat = Msg(53, 2);
    base.Dispatch(53, defeat.data(), 2, players[0]);
    EXPECT_EQ(match.peerCellClears, 0) << "byte 1 clear: no notice";
    defeat[1] = 1;
    base.Dispatch(53, defeat.data(), 2, players[0]);
    EXPECT_EQ(match.peerCellClears, 1);
    // The result was set to a different value before the message, so this is a real change and not
    // a leftover.
    EXPECT_EQ(MatchResult, MatchStatistics::kResultVictory);
    EXPECT_EQ(match.matchEnds, 1);
    EXPECT_EQ(CountLines("Opponent death."), 1);
    EXPECT_EQ(recording.banners.back(), u"[OpponentDeath]");
}

TEST_F(OlderNetTest, TheJoiningEndReadsOnlyItsHostAndDropsShortPackets)
{
    // ReceiveLoop reads what waits for the current store user, so the joining player has to be
    // that user first.
    ActAs(players[0]);
    MatchClientLink client(hostId);
    auto total = Msg(57, 6);
    // Each of the three packets names another counter, so the entry that changes tells which
    // packet got through.
    total[1] = 2;
    PutF(total, 2, 3.0f);
    Deliver(stranger, players[0], total);
    total[1] = 3;
    // Five of the six bytes: the value would run past the end, so the packet has to be dropped by
    // its size.
    Deliver(hostId, players[0], std::vector<uint8_t>(total.begin(), total.begin() + 5));
    total[1] = 4;
    Deliver(hostId, players[0], total);
    client.ReceiveLoop();
    EXPECT_EQ(MatchStatistics::Get(9), 0.0f) << "a stranger's packet";
    EXPECT_EQ(MatchStatistics::Get(10), 0.0f) << "a short packet";
    EXPECT_EQ(MatchStatistics::Get(11), 3.0f);
    // A welcome naming another host is ignored; the host's own is taken.
    auto welcome = Msg(2, 17);
    // The welcome is 17 bytes: the host's id from 1, the player's slot at 9 and the shared random
    // number at 13.
    Put64(welcome, 1, stranger);
    Put32(welcome, 9, 1);
    client.Dispatch(2, welcome.data(), 17, hostId);
    // The id given to the constructor is only whom to expect; the server stays 0 until a matching
    // welcome arrives.
    EXPECT_EQ(client.GetServer(), 0u);
    Put64(welcome, 1, hostId);
    Put32(welcome, 13, 77);
    client.Dispatch(2, welcome.data(), 17, hostId);
    EXPECT_EQ(client.GetServer(), hostId);
    EXPECT_EQ(client.GetLocalPlayerSlot(), 1);
    EXPECT_EQ(client.GetSharedRandom(), 77);
    // The number is passed on to the lobby as well, so both hold the same one after the welcome.
    EXPECT_EQ(Lobby::Instance()->GetSharedRandom(), 77);
    EXPECT_EQ(client.GetOpponentName(), u"Host");
    // Session requests: only the host's is accepted.
    client.OnP2PSessionRequest({stranger});
    client.OnP2PSessionRequest({hostId});
    EXPECT_EQ(client.GetAcceptedSessions(), (std::vector<uint64_t>{hostId}));
}

TEST_F(OlderNetTest, LevelValuesStayInsideTheMessageAndTheLevelsRecords)
{
    ActAs(players[0]);
    MatchClientLink client(hostId);
    // The level has three records; a message has fifty places, each four bytes from byte 5.
    const struct
    {
        int32_t count;
        uint32_t size;
        size_t applied;
    } cases[] = {
        {2, 205, 2},  {3, 205, 3}, {50, 205, 3}, {0, 205, 0},          {51, 205, 0},
        {-1, 205, 0}, {3, 13, 0},  {2, 13, 2},   {0x7FFFFFFF, 205, 0},
    };
    // Two limits work together. A count of 50 is valid and is cut to the level's three records,
    // while 51, -1 and 0x7FFFFFFF are refused whole. Thirteen bytes hold two values, 5 + 2 * 4, so
    // a count of 2 passes and a count of 3, which needs 17, applies none.
    for (const auto& c : cases)
    {
        match.levelValues.clear();
        auto values = Msg(59, 205);
        Put32(values, 1, static_cast<uint32_t>(c.count));
        // All fifty places are filled whatever the count says, so reading one value too many would
        // show up as an extra entry.
        for (int i = 0; i < 50; ++i)
            Put32(values, static_cast<size_t>(5 + 4 * i), static_cast<uint32_t>(70 + i));
        client.Dispatch(59, values.data(), c.size, hostId);
        ASSERT_EQ(match.levelValues.size(), c.applied) << c.count << " in " << c.size;
        for (size_t i = 0; i < c.applied; ++i)
            EXPECT_EQ(match.levelValues[i],
                      (std::pair<int32_t, int32_t>{static_cast<int32_t>(i), 70 + static_cast<int32_t>(i)}));
    }
}

TEST_F(OlderNetTest, WorldChunksOutsideTheGridOrTheSizeLimitChangeNothing)
{
    ActAs(players[0]);
    MatchClientLink client(hostId);
    // A chunk of 20 cells of 28 bytes from byte 9; the grid's size at 1 and 5, first and count at 569.
    const auto chunk = [](int32_t width, int32_t height, int32_t first, int32_t count) {
        // The size adds up as 9 bytes of id and grid, 20 * 28 = 560 bytes of cells and 8 bytes for
        // first and count, 577 in all.
        auto cells = Msg(7, 577);
        Put32(cells, 1, static_cast<uint32_t>(width));
        Put32(cells, 5, static_cast<uint32_t>(height));
        Put32(cells, 569, static_cast<uint32_t>(first));
        Put32(cells, 573, static_cast<uint32_t>(count));
        return cells;
    };
    // Before any world: a grid above 500 cells a side is not made.
    auto big = chunk(501, 4, 0, 1);
    client.Dispatch(7, big.data(), 577, hostId);
    EXPECT_EQ(world.resizes, 0);
    // This is the single resize counted at the end: none of the chunks may add another.
    world.Resize(5, 5);
    for (WorldCell& cell : world.cells)
        cell.front = 7;
    const struct
    {
        // In turn: more than the 20 places, no cells, 24 + 2 past the 25 cells, a negative start,
        // a side above 500, a start whose sum with the count overflows 32 bits, and a chunk that
        // fits the 10 by 10 grid it names but not the 5 by 5 one here.
        int32_t width, height, first, count;
    } bad[] = {{5, 5, 0, 21},  {5, 5, 0, 0},           {5, 5, 24, 2},  {5, 5, -1, 1},
               {501, 5, 0, 1}, {5, 5, 0x7FFFFFFF, 20}, {10, 10, 30, 5}};
    for (const auto& c : bad)
    {
        auto cells = chunk(c.width, c.height, c.first, c.count);
        client.Dispatch(7, cells.data(), 577, hostId);
    }
    for (const WorldCell& cell : world.cells)
        EXPECT_EQ(cell.front, 7);
    EXPECT_EQ(world.resizes, 1);
    // The last two cells: inside, so taken (an index the remap table does not know is -1).
    auto last = chunk(5, 5, 23, 2);
    // 23 + 2 is exactly 25, the end of the grid. No block types were sent to this client, so its
    // remap table is empty and both cells become -1.
    client.Dispatch(7, last.data(), 577, hostId);
    for (size_t i = 0; i < world.cells.size(); ++i)
        EXPECT_EQ(world.cells[i].front, i >= 23 ? -1 : 7) << i;
}

// Samples further from the mean than the standard deviation s are dropped and the rest averaged.
// For 10, 11, 12, 13 and 60 ms the squares sum to 1886.8; divided by 4 and rooted that is about
// 21.7, so 60 goes and 46 / 4 gives 11.5 ms. Equal samples have s = 0 and must not count as
// outside, or nothing would be left to average.
TEST(BaseClientProbe, LatencyOfFiveHalfRoundTrips)
{
    struct Case
    {
        std::array<float, 5> halfTrips;
        float expected;
    };
    const Case cases[] = {
        // m = 21.2 ms, s about 21.7 ms: 60 lies outside and is dropped.
        {{0.010f, 0.011f, 0.012f, 0.013f, 0.060f}, 0.0115f},
        {{0.060f, 0.013f, 0.010f, 0.012f, 0.011f}, 0.0115f},
        // Equal samples all stay.
        {{0.020f, 0.020f, 0.020f, 0.020f, 0.020f}, 0.020f},
        // m = 3, s = 1.58: 1 and 5 drop.
        {{1.0f, 2.0f, 3.0f, 4.0f, 5.0f}, 3.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(BaseClient::ProbeLatency(c.halfTrips), c.expected, 1e-5f);
}

TEST_F(OlderNetTest, TheProbeMeasuresReportsAndFallsBackWhenSilent)
{
    ActAs(players[0]);
    MatchClientLink client(hostId);
    auto welcome = Msg(2, 17);
    Put64(welcome, 1, hostId);
    client.Dispatch(2, welcome.data(), 17, hostId);
    // Drops what the welcome made the client send, so that the count below starts with the probe.
    TakeSent(players[0]);
    // The first timer tick starts the probe; five pings go one a frame.
    client.Update(5.0f);
    // The session clock moves with the frames because pings are timed by it and not by the delta.
    // There are more frames than pings left to send, so a count of exactly five also shows that
    // the probe stops.
    for (int frame = 0; frame < 6; ++frame)
    {
        recording.sessionClock += 0.05f;
        client.Update(0.05f);
    }
    std::vector<SentPacket> sent = TakeSent(players[0]);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const SentPacket& p) { return p.bytes[0] == 17; }), 5);
    // Pongs 20 ms after each ping: half trips of 10 ms.
    const float pings[] = {0.0f, 0.05f, 0.10f, 0.15f, 0.20f};
    // A pong is one byte and names no ping, so pongs are matched in order. The clock is set by
    // hand to 20 ms after each ping, which gives five equal half trips of 10 ms.
    for (float ping : pings)
    {
        recording.sessionClock = ping + 0.02f;
        const uint8_t pong = 17;
        client.Dispatch(17, &pong, 1, hostId);
    }
    // The pongs are only collected on arrival; the latency is worked out in the next frame, which
    // also ends the probe.
    client.Update(0.01f);
    EXPECT_NEAR(client.GetLatency(), 0.010f, 1e-4f);
    EXPECT_FALSE(client.IsProbing());
    sent = TakeSent(players[0]);
    ASSERT_GE(sent.size(), 2u);
    // The report to the host goes out first and the time request 18 comes last.
    EXPECT_EQ(sent[sent.size() - 2].bytes[0], 61);
    EXPECT_NEAR(NetMessages::GetF32(sent[sent.size() - 2].bytes.data() + 1), 0.010f, 1e-4f);
    EXPECT_EQ(sent.back().bytes[0], 18);
    EXPECT_EQ(CountLines("network latency : 10 ms"), 1);

    // The next probe: four pongs, the newest 6 s old at the tick: 1 s.
    client.Update(5.0f);
    for (int frame = 0; frame < 6; ++frame)
        client.Update(0.05f);
    // With four of five answers the probe cannot finish, so it is still open when the next tick
    // comes.
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t pong = 17;
        client.Dispatch(17, &pong, 1, hostId);
    }
    recording.sessionClock += 6.0f;
    // Six frames of 0.05 s and these 4.7 s make up the 5 s to the next tick. The silence is
    // measured on the session clock, which was moved 6 s, so the latency falls back to 1 s and a
    // new probe starts.
    client.Update(4.7f);
    EXPECT_EQ(client.GetLatency(), 1.0f);
    EXPECT_TRUE(client.IsProbing());
    client.EndSession();
}

TEST_F(OlderNetTest, OnlyAFirstChunkOfBlockTypesClearsTheRemapTable)
{
    ActAs(players[0]);
    MatchClientLink client(hostId);
    // The message is 89 bytes: twenty hashes of four bytes from byte 1, the start at 81 and the
    // count at 85. Each hash becomes one entry of the remap table, from the host's block index to
    // the one here.
    auto chunk = [&](int32_t start, int32_t count, uint32_t firstHash) {
        auto m = Msg(8, 89);
        for (int32_t i = 0; i < count; ++i)
            Put32(m, static_cast<size_t>(1 + 4 * i), firstHash + static_cast<uint32_t>(i));
        Put32(m, 81, static_cast<uint32_t>(start));
        Put32(m, 85, static_cast<uint32_t>(count));
        client.Dispatch(8, m.data(), 89, hostId);
    };
    // Of the hashes 0xB000 to 0xB013 the first four are known here; the other sixteen still take
    // an entry of -1, so that later indices keep their place.
    chunk(0, 20, 0xB000u);
    EXPECT_EQ(client.GetBlockRemap().size(), 20u);
    // A start of 20 continues the table: 0xB002 and 0xB003 land at 20 and 21 as blocks 2 and 3.
    chunk(20, 2, 0xB002u);
    ASSERT_EQ(client.GetBlockRemap().size(), 22u);
    EXPECT_EQ(client.GetBlockRemap()[20], 2);
    EXPECT_EQ(client.GetBlockRemap()[21], 3);
    EXPECT_EQ(client.GetBlockRemap()[4], -1) << "a type unknown here";
    // A start of 0 means a new series, so the 22 old entries go and one is left.
    chunk(0, 1, 0xB001u);
    EXPECT_EQ(client.GetBlockRemap(), (std::vector<int32_t>{1}));
    // A bad count is dropped.
    chunk(1, 21, 0xB000u);
    // The start of 1 would have continued the table correctly, so it is the count of 21, one above
    // the twenty places, that is refused.
    EXPECT_EQ(client.GetBlockRemap().size(), 1u);
}

TEST_F(OlderNetTest, BackgroundRegionsAreBoxesWhicheverWayTheirCornersCame)
{
    ActAs(players[0]);
    MatchClientLink client(hostId);
    struct Case
    {
        const char* what;
        std::array<float, 4> sent;
    };
    // The smaller value of each pair has to become the left or top edge, whichever order was sent.
    // All four cases describe the same box, so one expected region serves them all.
    const Case cases[] = {
        {"in order", {0.0f, 5.0f, 10.0f, 20.0f}},
        {"left and right swapped", {10.0f, 5.0f, 0.0f, 20.0f}},
        {"top and bottom swapped", {0.0f, 20.0f, 10.0f, 5.0f}},
        {"both corners swapped", {10.0f, 20.0f, 0.0f, 5.0f}},
    };
    for (const Case& c : cases)
    {
        world.regions.clear();
        auto m = Msg(10, 409);
        // A region is four floats and one 32-bit value from byte 1; the number of regions is at
        // byte 405.
        for (size_t i = 0; i < 4; ++i)
            PutF(m, 1 + 4 * i, c.sent[i]);
        Put32(m, 17, 2);
        Put32(m, 405, 1);
        client.Dispatch(10, m.data(), 409, hostId);
        ASSERT_EQ(world.regions.size(), 1u) << c.what;
        EXPECT_EQ(world.regions[0], (std::array<float, 5>{0.0f, 5.0f, 10.0f, 20.0f, 2.0f})) << c.what;
    }
}

TEST_F(OlderNetTest, TheJoiningEndsSpeedsAndViewsInPlay)
{
    ActAs(players[0]);
    MatchClientLink client(hostId);
    auto welcome = Msg(2, 17);
    Put64(welcome, 1, hostId);
    client.Dispatch(2, welcome.data(), 17, hostId);
    // The id is followed by zeros; the size is what matters for the message to be taken.
    const uint8_t complete[66] = {13};
    client.Dispatch(13, complete, 66, hostId);
    // World-complete is enough to bring the joining end into PLAYING after the welcome, even
    // though no chunks came.
    ASSERT_EQ(client.GetState(), INetwork::kPlaying);
    EXPECT_EQ(match.setUps, (std::vector<std::u16string>{u"Host"}));
    EXPECT_FALSE(match.setUpSending) << "the set-up runs with the send switch off";
    EXPECT_TRUE(MatchLaunchedFlag);
    // A second world-complete sets nothing up again and begins no second session.
    client.Dispatch(13, complete, 66, hostId);
    EXPECT_EQ(match.setUps.size(), 1u);
    EXPECT_EQ(CountLines("Begin multiplayer session."), 1);
    struct Case
    {
        float relayed;
        float wanted;
        float effective;
    };
    // A relayed speed above the own wanted one leaves the own in force.
    for (const Case& c : {Case{2.0f, 1.0f, 1.0f}, Case{0.5f, 1.0f, 0.5f}, Case{3.0f, 2.0f, 2.0f}})
    {
        auto speed = Msg(39, 5);
        PutF(speed, 1, c.relayed);
        client.Dispatch(39, speed.data(), 5, hostId);
        match.wantedSpeed = c.wanted;
        // The wanted speed is read in the first frame and used in the second, so both are needed.
        // The effective speed is the smaller of the two: 2 and 1 give 1, 0.5 and 1 give 0.5, 3 and
        // 2 give 2.
        client.Update(0.1f); // takes the wanted speed
        client.Update(0.1f);
        EXPECT_EQ(match.effectiveSpeed, c.effective) << c.relayed << " " << c.wanted;
        EXPECT_EQ(match.othersSpeed, c.relayed);
    }
    // The wanted speed went to the host once for each change.
    const std::vector<SentPacket> sent = TakeSent(players[0]);
    std::vector<float> speeds;
    for (const SentPacket& p : sent)
        if (p.bytes[0] == 39)
            speeds.push_back(NetMessages::GetF32(p.bytes.data() + 1));
    // The wanted speed of 1 in the first two rounds is no change and sends nothing; the step to 2
    // in the last round is the one message.
    EXPECT_EQ(speeds, (std::vector<float>{2.0f}));
    // A view series: its first message empties the list.
    auto view = Msg(44, 22);
    // Byte 1 marks the first view of a series and bytes 2 to 5 hold the slot.
    view[1] = 1;
    Put32(view, 2, 0);
    client.Dispatch(44, view.data(), 22, hostId);
    view[1] = 0;
    Put32(view, 2, 2);
    client.Dispatch(44, view.data(), 22, hostId);
    client.Dispatch(44, view.data(), 22, hostId);
    // One first view and two that follow make three. The two followers are alike and are still
    // both kept, as entries are not merged by slot.
    EXPECT_EQ(NetworkHelper::GetPlayerViews().size(), 3u);
    view[1] = 1;
    client.Dispatch(44, view.data(), 22, hostId);
    EXPECT_EQ(NetworkHelper::GetPlayerViews().size(), 1u);
    client.EndSession();
}

TEST_F(OlderNetTest, FourColoursForTheHostAndThreePlayersAndNoneForAFifth)
{
    // Which end gets which colour is not fixed, so the test compares the colours as a set and
    // repeats the deal ten times.
    for (int round = 0; round < 10; ++round)
    {
        MatchServerLink server;
        // The member list names the host too; it is left out, so five members make four players.
        server.SetUpFromMembers({hostId, players[0], players[1], players[2], players[3]});
        ASSERT_EQ(server.GetPlayers().size(), 4u);
        TakeSent(hostId);
        server.WelcomePlayers();
        const std::vector<SentPacket> sent = TakeSent(hostId);
        // The host's own colour is three bytes, red first, and is packed here into the form that
        // message 45 carries, with full alpha on top.
        std::set<uint32_t> colours{0xFF000000u | static_cast<uint32_t>(server.GetOwnColour()[0]) << 16 |
                                   static_cast<uint32_t>(server.GetOwnColour()[1]) << 8 |
                                   static_cast<uint32_t>(server.GetOwnColour()[2])};
        std::vector<uint64_t> welcomed;
        std::vector<uint64_t> coloured;
        for (const SentPacket& p : sent)
        {
            EXPECT_EQ(p.sendType, Store::kSendReliable);
            if (p.bytes[0] == 2)
            {
                welcomed.push_back(p.to);
                EXPECT_EQ(NetMessages::GetU64(p.bytes.data() + 1), hostId);
                EXPECT_LE(NetMessages::GetU32(p.bytes.data() + 13), 99u);
            }
            if (p.bytes[0] == 45)
            {
                coloured.push_back(p.to);
                colours.insert(NetMessages::GetU32(p.bytes.data() + 1));
            }
        }
        EXPECT_EQ(welcomed, (std::vector<uint64_t>{players[0], players[1], players[2], players[3]}));
        // The host takes one of four colours, which leaves three. The fourth player is welcomed
        // but gets no colour message.
        EXPECT_EQ(coloured, (std::vector<uint64_t>{players[0], players[1], players[2]}));
        EXPECT_EQ(colours, (std::set<uint32_t>{0xFF3FE900u, 0xFF3C0000u, 0xFFE90000u, 0xFFC8FF00u}));
        // Slot 0 is the host's, so a player's slot is its index plus one.
        EXPECT_EQ(server.GetPlayers()[3].slot, 4);
    }
}

TEST_F(OlderNetTest, TheHostsSpeedViewsAndRelays)
{
    MatchServerLink server;
    server.SetUpFromMembers({players[0], players[1]});
    server.Start();
    // The players have no running client here, so the packets Start sent them are dropped.
    for (Store::UserId p : players)
        Discard(p);
    // Both report PLAYING: the match starts.
    auto state = Msg(6, 5);
    Put32(state, 1, INetwork::kPlaying);
    server.Dispatch(6, state.data(), 5, players[0]);
    server.Dispatch(6, state.data(), 5, players[1]);
    // The reports are only noted on arrival; the match begins in the next Update, once both
    // players have reported.
    server.Update(0.1f);
    ASSERT_EQ(server.GetState(), INetwork::kPlaying);
    EXPECT_EQ(match.hostBegins, 1);
    // Two players, but the name announced is the first one's.
    EXPECT_EQ(match.announced, (std::vector<std::u16string>{u"Ann"}));
    TakeSent(hostId);
    // Ann wants 0.5: the match slows to 0.5 and Bob hears it once.
    auto speed = Msg(39, 5);
    PutF(speed, 1, 0.5f);
    server.Dispatch(39, speed.data(), 5, players[0]);
    // The second frame changes nothing and must not send the speed again.
    server.Update(0.1f);
    server.Update(0.1f);
    EXPECT_EQ(match.effectiveSpeed, 0.5f);
    EXPECT_EQ(match.othersSpeed, 0.5f);
    std::vector<SentPacket> sent = TakeSent(hostId);
    std::vector<uint64_t> told;
    for (const SentPacket& p : sent)
        if (p.bytes[0] == 39)
        {
            told.push_back(p.to);
            EXPECT_EQ(NetMessages::GetF32(p.bytes.data() + 1), 0.5f);
        }
    // Ann set the speed herself and is not told; Bob is.
    EXPECT_EQ(told, (std::vector<uint64_t>{players[1]}));
    // A block of a type the host builds itself is not relayed; another is, to the others only.
    world.Resize(8, 8);
    auto block = Msg(23, 20);
    // The cell is 2, 3 and the type at byte 9 is 3, the one FakeMatchHost flags as built by the
    // host. It goes to BuildBlock and neither on to Bob nor into the world's placements.
    Put32(block, 1, 2);
    Put32(block, 5, 3);
    Put32(block, 9, 3);
    server.Dispatch(23, block.data(), 20, players[0]);
    EXPECT_TRUE(TakeSent(hostId).empty());
    EXPECT_EQ(match.built.size(), 1u);
    EXPECT_TRUE(world.placements.empty());
    Put32(block, 9, 1);
    server.Dispatch(23, block.data(), 20, players[0]);
    sent = TakeSent(hostId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, players[1]);
    // The relay passes the bytes on unchanged, without rebuilding the message.
    EXPECT_EQ(sent[0].bytes, block);
    EXPECT_EQ(world.placements.size(), 1u);
    // A relayed state goes on uninterpreted, to everyone but its sender.
    auto moved = Msg(24, 28);
    server.Dispatch(24, moved.data(), 28, players[1]);
    sent = TakeSent(hostId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, players[0]);
    // A stranger is no player: nothing it sends is relayed or applied.
    server.Dispatch(23, block.data(), 20, stranger);
    // This same block was relayed when Ann sent it, so it is the sender that makes the difference.
    EXPECT_TRUE(TakeSent(hostId).empty());
    server.EndSession();
}

// The host measures nothing itself: it echoes pings, gives its clock when asked, and takes the
// latency the player reports. If the reports stop, it assumes the worst value of 1 s.
TEST_F(OlderNetTest, TheHostAnswersProbesAndTimeRequestsAndForgetsASilentPlayersLatency)
{
    MatchServerLink server;
    server.SetUpFromMembers({players[0]});
    server.Start();
    auto state = Msg(6, 5);
    Put32(state, 1, INetwork::kPlaying);
    server.Dispatch(6, state.data(), 5, players[0]);
    server.Update(0.1f);
    ASSERT_EQ(server.GetState(), INetwork::kPlaying);
    TakeSent(hostId);
    recording.sessionClock = 12.5f;
    const uint8_t ping = 17;
    server.Dispatch(17, &ping, 1, players[0]);
    const uint8_t time[13] = {18};
    server.Dispatch(18, time, 13, players[0]);
    std::vector<SentPacket> sent = TakeSent(hostId);
    ASSERT_EQ(Ids(sent), (std::vector<uint8_t>{17, 18}));
    EXPECT_EQ(sent[0].bytes.size(), 1u);
    EXPECT_EQ(sent[1].bytes.size(), 13u);
    // The time answer has the size of the request and carries the host's session clock at byte 1.
    EXPECT_EQ(NetMessages::GetF32(sent[1].bytes.data() + 1), 12.5f);
    EXPECT_EQ(sent[1].to, players[0]);
    // A report sets the latency; a bad one is dropped.
    auto report = Msg(61, 5);
    PutF(report, 1, 0.042f);
    server.Dispatch(61, report.data(), 5, players[0]);
    EXPECT_FLOAT_EQ(server.GetLatency(), 0.042f);
    EXPECT_EQ(CountLines("network latency : 42 ms"), 1);
    // These bits are a float that is not a number. It fails ordinary comparisons, so a plain range
    // check could let it through; the old latency has to stay.
    Put32(report, 1, 0x7FC00000u);
    server.Dispatch(61, report.data(), 5, players[0]);
    EXPECT_FLOAT_EQ(server.GetLatency(), 0.042f);
    // Seven seconds without a report: 1 s.
    for (int frame = 0; frame < 69; ++frame)
        server.Update(0.1f);
    // 69 frames of 0.1 s are 6.9 s, still within the limit; the 0.2 s that follow bring it to 7.1
    // s. The steps keep clear of exactly 7 s, where rounding would decide.
    EXPECT_FLOAT_EQ(server.GetLatency(), 0.042f);
    server.Update(0.2f);
    EXPECT_EQ(server.GetLatency(), 1.0f);
    server.EndSession();
}

TEST_F(OlderNetTest, WithOnePlayerTheViewSeriesHoldsOnlyTheHostsView)
{
    // The series is checked as player 0 receives it, once as the only player and once with a
    // second one.
    for (size_t count : {1u, 2u})
    {
        MatchServerLink server;
        server.SetUpFromMembers(std::vector<uint64_t>(players.begin(), players.begin() + static_cast<long>(count)));
        server.Start();
        auto state = Msg(6, 5);
        Put32(state, 1, INetwork::kPlaying);
        for (size_t i = 0; i < count; ++i)
            server.Dispatch(6, state.data(), 5, players[i]);
        server.Update(0.1f);
        TakeSent(hostId);
        // A whole second in one frame makes the view series due; what the start of the match sent
        // was taken away just before.
        server.Update(1.0f);
        std::vector<uint8_t> firsts;
        for (const SentPacket& p : TakeSent(hostId))
            if (p.bytes[0] == 44 && p.to == players[0])
                firsts.push_back(p.bytes[1]);
        // Byte 1 is 1 for the first view and 0 for those after it. One player gets the host's view
        // alone; a second player adds one more view to the series.
        const std::vector<uint8_t> expected = count == 1 ? std::vector<uint8_t>{1} : std::vector<uint8_t>{1, 0};
        EXPECT_EQ(firsts, expected) << count;
        server.EndSession();
    }
}

TEST_F(OlderNetTest, ConnectionFailuresOfTheServerAPlayerAndAStranger)
{
    struct Case
    {
        bool online;
        bool war;
    };
    // Two rounds cover both values of each switch. They are set against each other, so a check
    // that followed the wrong one would fail: MatchOverFlag goes with war, the session flag with
    // online.
    for (const Case& c : {Case{false, true}, Case{true, false}})
    {
        MatchKind = c.war ? MatchStatistics::kMatchWar : MatchStatistics::kMatchFriends;
        MatchOverFlag = false;
        recording.banners.clear();
        LogLines().clear();
        // The joining end loses its host.
        ActAs(players[0]);
        {
            OnlineClientLink client(hostId);
            client.online = c.online;
            auto welcome = Msg(2, 17);
            Put64(welcome, 1, hostId);
            client.Dispatch(2, welcome.data(), 17, hostId);
            // The client never reached PLAYING here, so the flag is set by hand to stand for a
            // session under way.
            client.SetSessionFlag(1);
            // A stranger's failure only logs.
            client.OnP2PSessionConnectFail({stranger, 4});
            EXPECT_TRUE(client.IsRunning());
            EXPECT_TRUE(recording.banners.empty());
            // Set once more, so the check after the host's failure does not depend on what the
            // stranger's did to the flag.
            client.SetSessionFlag(1);
            // This failure goes through the store's callback queue and not by a direct call, which
            // also shows that the client is registered for it. Nothing reaches it before
            // RunCallbacks.
            Store::PostCallback(Store::P2PSessionConnectFail{hostId, 3});
            Store::RunCallbacks();
            EXPECT_FALSE(client.IsRunning());
            EXPECT_EQ(client.GetServer(), 0u);
            EXPECT_EQ(recording.banners, (std::vector<std::u16string>{u"[Disconnect]"}));
            EXPECT_EQ(MatchOverFlag, c.war);
            EXPECT_EQ(CountLines("The remote user doesn't have a connection to the store."), 1);
            EXPECT_EQ(CountLines("Failed to make P2P connection, quiting server."), 1);
            // Online the session counts as ended correctly; offline the flag stays.
            EXPECT_EQ(client.IsSessionFlagSet(), !c.online);
            // In the offline round the flag is still set and has to be cleared, or it would be
            // left for a later session of this user.
            client.SetSessionFlag(0);
        }
        // The hosting end loses a player, and hears of a user it does not know.
        ActAs(hostId);
        recording.banners.clear();
        OnlineServerLink server;
        server.online = c.online;
        server.SetUpFromMembers({players[0], players[1]});
        server.OnP2PSessionConnectFail({stranger, 4});
        EXPECT_EQ(server.GetPlayers().size(), 2u) << "nobody removed";
        // Unlike the joining end, the host shows the banner even for a user it does not know,
        // though its player list stays as it was.
        EXPECT_EQ(recording.banners.size(), 1u);
        // The log is not cleared between the two ends, so the text of code 4 appears once from the
        // client and once from the server.
        EXPECT_EQ(CountLines("The remote user isn't responding. This could be because no physical connection could be "
                             "made."),
                  c.online ? 2 : 2);
        server.OnP2PSessionConnectFail({players[0], 1});
        ASSERT_EQ(server.GetPlayers().size(), 1u);
        // Ann's record is erased and Bob's moves up to the front, so a position in this list is
        // not a lasting name for a player.
        EXPECT_EQ(server.GetPlayers()[0].storeId, players[1]);
        // The line needs Ann's name, which her record held, so it has to be fetched before the
        // record goes.
        EXPECT_EQ(CountLines("Ann disconnected."), 1);
        EXPECT_EQ(CountLines("The remote user isn't running the same game (appID) as you are."), 1);
    }
}

TEST_F(OlderNetTest, PlayersComeFromTheLobbysMembers)
{
    const Store::LobbyId alone = store->CreateLobby(hostId);
    MatchServerLink server;
    // The host is the lobby's sole member and is not its own player. The server remembers the
    // lobby but has no players, so it does not count as running.
    server.SetUpFromLobby(alone);
    EXPECT_TRUE(server.GetPlayers().empty());
    EXPECT_TRUE(server.GetOpponentName().empty());
    EXPECT_EQ(server.GetLobby(), alone);
    EXPECT_FALSE(server.IsRunning());
    const Store::LobbyId pair = store->CreateLobby(hostId);
    ASSERT_TRUE(store->JoinLobby(pair, players[1]));
    // The same server is set up a second time and takes the new lobby's members.
    server.SetUpFromLobby(pair);
    ASSERT_EQ(server.GetPlayers().size(), 1u);
    const PlayerRecord& bob = server.GetPlayers()[0];
    EXPECT_EQ(bob.name, "Bob");
    EXPECT_EQ(bob.storeId, players[1]);
    // The index counts players from 0 and the slot counts from 1, as slot 0 is the host's.
    EXPECT_EQ(bob.index, 0);
    EXPECT_EQ(bob.slot, 1);
    EXPECT_EQ(bob.playerState, 1);
    EXPECT_FALSE(bob.worldRequest);
    EXPECT_EQ(server.GetOpponentName(), u"Bob");
}

TEST_F(OlderNetTest, AHostAndAJoiningPlayerReachPlayingWithTheWorldInChunks)
{
    // Sized so that nothing fits one message: 63 cells need four chunks of at most 20, and 25
    // block types need two, of 20 and 5.
    match.MakeWorld(9, 7, 25);
    match.extras.startCells = {{1, 2}, {7, 2}};
    // One value more than the level has records; the fourth, 8, must not arrive below.
    match.extras.levelValues = {5, 6, 7, 8};
    match.extras.spots = {{3, 4, 9, 0, 1, 0}};
    MatchServerLink server;
    server.SetUpFromMembers({hostId, players[0]});
    server.WelcomePlayers();
    server.Start();
    ActAs(players[0]);
    MatchClientLink client(hostId);
    client.Start();
    // Each round gives both ends one frame, each under its own identity. The limit of 40 makes a
    // stuck handshake fail the checks below and not hang the test.
    for (int frame = 0;
         frame < 40 && (server.GetState() != INetwork::kPlaying || client.GetState() != INetwork::kPlaying); ++frame)
    {
        ActAs(hostId);
        server.Update(0.05f);
        ActAs(players[0]);
        client.Update(0.05f);
    }
    ASSERT_EQ(client.GetState(), INetwork::kPlaying);
    ASSERT_EQ(server.GetState(), INetwork::kPlaying);
    EXPECT_EQ(client.GetLocalPlayerSlot(), 1);
    // White is the colour before one is dealt, so any other shows that the colour message arrived.
    EXPECT_NE(client.GetOwnColour(), NetworkHelper::kWhite);
    ASSERT_EQ(world.width, 9);
    ASSERT_EQ(world.height, 7);
    // The receiver knows types 0 to 3. Cell 27 has type 2 and keeps it, while cell 29 has type 4
    // and becomes -1.
    for (size_t i = 0; i < world.cells.size(); ++i)
        EXPECT_EQ(world.cells[i].front, static_cast<int16_t>(i % 25 < 4 ? i % 25 : -1)) << i;
    // The player's own start cell (slot 1) is home; the other follows.
    EXPECT_EQ(world.home.first, 7);
    EXPECT_EQ(world.home.second, 2);
    // The home cell comes first and the host's cell after it, the reverse of the order in which
    // the host listed them.
    EXPECT_EQ(match.startCells, (std::vector<std::pair<int32_t, int32_t>>{{7, 2}, {1, 2}}));
    EXPECT_EQ(match.levelValues, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}, {1, 6}, {2, 7}}));
    ASSERT_EQ(match.spots.size(), 1u);
    EXPECT_EQ(match.spots[0].value, 9);
    // Both ends write to the same log, so one session each makes two lines.
    EXPECT_EQ(CountLines("Begin multiplayer session."), 2);
    // The host leaves: the player quits and ends its session.
    ActAs(hostId);
    server.Disconnect();
    EXPECT_FALSE(server.IsRunning());
    ActAs(players[0]);
    // The goodbye waits in the store until the client's next frame reads it.
    client.Update(0.05f);
    EXPECT_FALSE(client.IsRunning());
    EXPECT_EQ(CountLines("Quiting server."), 1);
    EXPECT_EQ(client.GetClosedSessions(), (std::vector<uint64_t>{hostId}));
    // Leaving at the host's goodbye is an orderly end, so no flag is left to cost the player
    // reputation.
    EXPECT_FALSE(client.IsSessionFlagSet());
    ActAs(hostId);
    server.EndSession();
}

TEST_F(OlderNetTest, TheLobbyDrivesItsNetworkObjectEveryFrame)
{
    Lobby* lobby = Lobby::Instance();
    lobby->SetConnectionState(0);
    auto server = std::make_unique<MatchServerLink>();
    server->SetUpFromMembers({players[0]});
    server->Start();
    // Kept for looking at the object after the lobby owns it; it is not used once the lobby may
    // have let the object go.
    MatchServerLink* raw = server.get();
    lobby->SetNetwork(std::move(server));
    // The lobby takes over the object's state as soon as it is set, before any frame.
    EXPECT_EQ(lobby->GetConnectionState(), INetwork::kStarted);
    lobby->Update(0.1f);
    EXPECT_EQ(lobby->GetConnectionState(), INetwork::kReadySync);
    EXPECT_EQ(raw->GetTimeout(), 30.0f);
    // Outside PLAYING the timeout gives the match up and drops the players; the lobby then lets
    // the object go.
    int frame = 0;
    // 30 s in steps of 0.1 s are about 300 frames. The limit leaves one to spare for rounding, and
    // the check below makes sure that the lobby did not give up early.
    for (; frame < 301 && lobby->GetNetwork(); ++frame)
        lobby->Update(0.1f);
    EXPECT_GT(frame, 290);
    EXPECT_EQ(lobby->GetNetwork(), nullptr);
    EXPECT_EQ(LogLines().back(), "Reset network.");
    EXPECT_EQ(lobby->GetConnectionState(), 0);
}

TEST_F(OlderNetTest, ByDefaultPeerCellsGoToTheColonyAndADefeatUncoversThem)
{
    // Takes the fixture's host away, so that the layer falls back on its default one, which works
    // on the colony and the world.
    IMatchNetHost::Set(nullptr);
    AIManager* colony = new AIManager();
    world.Resize(6, 4);
    // Each cell starts hidden with one more flag set, which shows that uncovering removes a single
    // bit and not the whole value.
    for (WorldCell& cell : world.cells)
        cell.flags = static_cast<uint16_t>(CellFlags::kHidden | 1);
    RecordingBase base;
    auto peer = Msg(60, 9);
    Put32(peer, 1, 2);
    Put32(peer, 5, 3);
    base.Dispatch(60, peer.data(), 9, players[0]);
    ASSERT_EQ(colony->GetPeerCells().size(), 1u);
    EXPECT_EQ(colony->GetPeerCells()[0].x, 2);
    auto defeat = Msg(53, 2);
    defeat[1] = 1;
    base.Dispatch(53, defeat.data(), 2, players[0]);
    // Column 2, row 3 in a grid six wide is cell 3 * 6 + 2 = 20, the one message 60 named. Cell 0
    // was never named and stays hidden.
    EXPECT_EQ(world.cells[3 * 6 + 2].flags, 1) << "the peer's cell is uncovered, its other flags kept";
    EXPECT_EQ(world.cells[0].flags, CellFlags::kHidden | 1);
    AIManager::ReleaseInstance();
}

TEST(OlderNetSession, AFlagLeftByARunThatEndedDuringAMatchIsFoundByTheNextRun)
{
    // The folder plays the part of the disk: it outlives both runs, while the store and the
    // network object are made anew in each. This test has no fixture, so it sets up and takes down
    // the log, the lobby and the store itself.
    testsupport::TempDir folder;
    LogLines().clear();
    CoreServices::SetLog(&oldnettest::RecordLog);
    Lobby::CreateInstance();
    for (int run = 0; run < 2; ++run)
    {
        // Shutting the store down between the runs means that the second one can learn of the flag
        // only from what the first left in the folder.
        Store::Shutdown();
        ASSERT_FALSE(Store::Init(std::make_unique<Store::OfflineStoreBackend>(folder.Path())));
        NetworkBase network;
        // The first run ends during its match: nothing ends the session.
        network.SetState(INetwork::kPlaying);
    }
    // Two runs, one line: the first finds no flag and the second finds the first one's. The flag
    // that the second run leaves is found by nobody.
    EXPECT_EQ(CountLines("Last multiplayer session is not ended correctly. Decrement reputation."), 1);
    int32_t decreases = 0;
    Store::Backend()->GetStat(Store::GetCurrentUser(), Lobby::kDecreasesStat, decreases);
    EXPECT_EQ(decreases, 1);
    // The store is closed before the folder goes out of scope.
    Store::Shutdown();
    Lobby::DestroyInstance();
    CoreServices::SetLog(nullptr);
}
