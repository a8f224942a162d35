// Position synchronisation: sending by interval and view, samples, gliding and the snap, and
// message 35 between two copies.
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/net/NetworkHelper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The tests step NetPositionSync objects by hand: frame time goes in through Send and Apply, while
// the time stamped into messages comes from s_clock. Send's messages land in the fixture's queue,
// installed as the client queue. Sent drains it, and a test passes the bytes to a second copy's
// OnMessage, which snaps or keeps a sample for Apply to glide along. Queue, clock and player views
// outlive a test, so SetUp installs the first two and TearDown clears all three. The value of
// s_clock carries over, so a test that depends on it sets it first.
float s_clock = 0.0f;

class NetPositionSyncTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NetworkHelper::SetHlkClientQueue(&m_queue);
        NetPositionSync::SetClock([] { return s_clock; });
    }
    // The queue is a member of the fixture, so the helper must let go of its pointer before the
    // fixture is destroyed. Views left behind would change the send interval in the next test.
    void TearDown() override
    {
        NetworkHelper::SetHlkClientQueue(nullptr);
        NetworkHelper::GetPlayerViews().clear();
        NetPositionSync::SetClock(nullptr);
    }
    std::vector<std::vector<uint8_t>> Sent()
    {
        std::vector<std::vector<uint8_t>> sent;
        m_queue.Drain([&sent](const uint8_t* data, uint32_t size, int32_t type) {
            EXPECT_EQ(type, 0) << "positions go unreliable";
            sent.emplace_back(data, data + size);
        });
        return sent;
    }
    NetMessages::Queue m_queue;
};

// Every copy gets the same identity, so one accepts another's messages. The numbers are at most 5
// samples, a snap distance of 100, 0.05 s between sends while in view, and message id 35. The
// callback keeps the moves pointer, so the vector has to outlive the returned object.
NetPositionSync MakeSync(std::vector<vec2f>* moves = nullptr)
{
    return NetPositionSync(0xABCDEF0102030405ull, 5, 100, 0.05f, 35, [moves](const vec2f& p) {
        if (moves)
            moves->push_back(p);
    });
}
} // namespace

TEST_F(NetPositionSyncTest, SendsByTheViewIntervalOnlyWhenMovedAndALongFrameResetsTheTimer)
{
    NetPositionSync sync = MakeSync();
    sync.SetPosition({10.0f, 0.0f});
    // Unseen: once a second.
    EXPECT_FALSE(sync.Send(0.5f));
    EXPECT_TRUE(sync.Send(0.5f));
    NetworkHelper::GetPlayerViews().push_back({0, 0.0f, 0.0f, 1000.0f, 1000.0f});
    sync.SetPosition({11.0f, 0.0f});
    EXPECT_FALSE(sync.Send(0.03f));
    // 0.03 + 0.03 = 0.06 s passes the 0.05 s interval that holds now that a view covers the
    // position.
    EXPECT_TRUE(sync.Send(0.03f));
    // A long frame leaves no remainder: the next short frame does not send.
    sync.SetPosition({12.0f, 0.0f});
    EXPECT_TRUE(sync.Send(0.2f));
    sync.SetPosition({13.0f, 0.0f});
    // Had the 0.2 s frame left its excess on the timer, these 0.04 s would already send. Counted
    // from zero they stay under 0.05, and the next 0.02 s brings them to 0.06.
    EXPECT_FALSE(sync.Send(0.04f));
    EXPECT_TRUE(sync.Send(0.02f));
    // Standing still sends nothing however long it waits.
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE(sync.Send(0.1f));
    EXPECT_EQ(Sent().size(), 4u);
}

TEST_F(NetPositionSyncTest, TheMessageCarriesIdentityPositionAndClockAndMovesTheOtherCopy)
{
    NetPositionSync sender = MakeSync();
    std::vector<vec2f> moves;
    NetPositionSync receiver = MakeSync(&moves);
    s_clock = 3.0f;
    sender.SetPosition({500.0f, 40.0f});
    sender.Send(1.0f);
    std::vector<std::vector<uint8_t>> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    // One id byte, eight of identity, eight of position and four of time. The identity is stored
    // lowest byte first, so 0x05 is at offset 1 and 0xAB at offset 8.
    ASSERT_EQ(sent[0].size(), 21u);
    EXPECT_EQ(sent[0][0], 35);
    EXPECT_EQ(sent[0][1], 0x05);
    EXPECT_EQ(sent[0][8], 0xAB);
    // Far away: the copy snaps there.
    ASSERT_TRUE(receiver.OnMessage(sent[0].data(), sent[0].size()));
    EXPECT_EQ(receiver.GetPosition(), (vec2f{500.0f, 40.0f}));
    EXPECT_EQ(moves.size(), 1u);

    // Two close samples 0.5 s apart: the copy glides over half a second.
    s_clock = 3.5f;
    sender.SetPosition({510.0f, 40.0f});
    sender.Send(1.0f);
    s_clock = 4.0f;
    sender.SetPosition({520.0f, 40.0f});
    sender.Send(1.0f);
    for (const auto& message : Sent())
        ASSERT_TRUE(receiver.OnMessage(message.data(), message.size()));
    // The sample stamped 3.5 only starts the timing. The one stamped 4.0 has an interval of 0.5 s,
    // so the copy covers the 20 units from 500 to 520 at 40 a second and is at 510 after 0.25 s.
    receiver.Apply(0.25f);
    EXPECT_NEAR(receiver.GetPosition().x, 510.0f, 1e-3f);
    receiver.Apply(1.0f);
    EXPECT_NEAR(receiver.GetPosition().x, 520.0f, 1e-3f) << "never overshoots";
    receiver.Apply(0.1f);
    EXPECT_TRUE(receiver.GetSamples().empty()) << "arrived";
}

TEST_F(NetPositionSyncTest, SnapsAtTheSnapDistanceAndGlidesBelowIt)
{
    struct Case
    {
        float distance;
        bool snaps;
    };
    // The limit is inclusive: exactly 100 snaps. At distance 0 the position matches from the
    // start, and the empty list shows that a sample at the copy's own place is not kept.
    for (const Case c : {Case{100.0f, true}, Case{150.0f, true}, Case{99.9f, false}, Case{0.0f, true}})
    {
        NetPositionSync sync = MakeSync();
        sync.AddSample({c.distance, 0.0f}, 1.0f);
        EXPECT_EQ(sync.GetPosition().x == c.distance, c.snaps) << c.distance;
        EXPECT_EQ(sync.GetSamples().empty(), c.snaps) << c.distance;
    }
}

TEST_F(NetPositionSyncTest, TheFirstSampleAloneDoesNotMoveAndLateSamplesTakeTheNewestInterval)
{
    NetPositionSync sync = MakeSync();
    sync.AddSample({10.0f, 0.0f}, 1.0f);
    sync.Apply(0.1f);
    EXPECT_EQ(sync.GetPosition().x, 0.0f) << "first sample";
    sync.AddSample({20.0f, 0.0f}, 1.5f);
    ASSERT_EQ(sync.GetSamples().size(), 1u) << "the first, interval 0, is dropped";
    EXPECT_EQ(sync.GetSamples()[0].interval, 0.5f);
    // The stamp 1.2 lies before the 1.5 of the previous sample, so their difference would give a
    // negative interval.
    sync.AddSample({30.0f, 0.0f}, 1.2f);
    EXPECT_EQ(sync.GetSamples().back().interval, 0.5f) << "a late stamp takes the newest's interval";
    sync.Apply(0.1f);
    EXPECT_GT(sync.GetPosition().x, 0.0f);
    for (int i = 0; i < 10; ++i)
        sync.AddSample({30.0f + i * 0.1f, 0.0f}, 2.0f + i);
    EXPECT_EQ(sync.GetSamples().size(), 5u) << "at most the max samples";
}

TEST_F(NetPositionSyncTest, ForeignShortAndNonFiniteMessagesAreDropped)
{
    NetPositionSync sync = MakeSync();
    uint8_t good[NetPositionSync::kMessageSize];
    NetPositionSync::BuildMessage(good, 35, sync.GetIdentity(), {5.0f, 5.0f}, 1.0f);
    EXPECT_FALSE(sync.OnMessage(good, 20)) << "short";
    uint8_t other[NetPositionSync::kMessageSize];
    NetPositionSync::BuildMessage(other, 35, 12345, {5.0f, 5.0f}, 1.0f);
    EXPECT_FALSE(sync.OnMessage(other, sizeof other)) << "another entity";
    NetPositionSync::BuildMessage(other, 36, sync.GetIdentity(), {5.0f, 5.0f}, 1.0f);
    EXPECT_FALSE(sync.OnMessage(other, sizeof other)) << "another id";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const vec2f p : {vec2f{nan, 0.0f}, vec2f{0.0f, inf}})
    {
        NetPositionSync::BuildMessage(other, 35, sync.GetIdentity(), p, 1.0f);
        EXPECT_FALSE(sync.OnMessage(other, sizeof other));
    }
    NetPositionSync::BuildMessage(other, 35, sync.GetIdentity(), {1.0f, 1.0f}, nan);
    EXPECT_FALSE(sync.OnMessage(other, sizeof other)) << "time";
    EXPECT_TRUE(sync.OnMessage(good, sizeof good));
    // The point (5, 5) is about 7 units away, under the snap distance, and a first sample has no
    // interval to glide over, so accepting the message moves nothing yet.
    EXPECT_EQ(sync.GetPosition(), (vec2f{0.0f, 0.0f})) << "close: kept as a sample";
}
