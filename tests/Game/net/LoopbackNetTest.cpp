// Two games on the loopback store: message 58 (parameters) and message 35 (positions) leave one
// game through the network helper's queue, cross the broker and are applied by the other game's
// copies; what a game cannot trust (another sender, a short or non-finite message) is dropped.
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetMessages.h"
#include "Source/Game/net/NetPositionSync.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/saves/StoreServices.h"
#include "core/HashString.h"
#include "tests/support/LoopbackGames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
using testsupport::LoopbackGames;
using testsupport::RawBrokerClient;

const uint32_t kAgeParam = HashName("NET_PARAM_AGE");
const uint32_t kUseParam = HashName("NET_PARAM_USE");
constexpr uint64_t kSharedIdentity = 0x0102030405060708ull;
float s_loopbackClock = 0.0f;

struct ParamEntity : BaseIdentifierItem, NetworkParamsManager
{
    ParamEntity() : BaseIdentifierItem(kSharedIdentity), NetworkParamsManager(this, NetParamMessage::kOwnerItemEntity)
    {
    }
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override { notified.push_back({nameHash, value}); }
    std::vector<std::pair<uint32_t, int32_t>> notified;
};

// A game of the second layer with no client or server queue: the helper's own queue carries the
// messages.
class SecondLayerGame : public GameSession::ISource
{
public:
    int32_t GetNetworkMode() const override { return GameSession::kNetworkSecondLayer; }
    GameSession::Peers GetPeers() const override { return {}; }
    bool IsBiomeLevel() const override { return false; }
    bool IsFullLight() const override { return false; }
    bool IsPointerLightOff() const override { return false; }
    bool IsCrasherMode() const override { return false; }
};

// One game's copies of the same entity.
struct Copies
{
    ParamEntity entity;
    NetPositionSync sync{kSharedIdentity, 5, 100, 0.05f, NetPositionSync::kMessageId, nullptr};
};

class LoopbackNetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameSession::SetSource(&m_session);
        NetPositionSync::SetClock([] { return s_loopbackClock; });
        NetworkHelper::GetQueue().Clear();
        ASSERT_TRUE(m_games.started);
        m_ann = m_games.Join("Ann");
        m_bo = m_games.Join("Bo");
        ASSERT_TRUE(m_ann && m_bo);
        ASSERT_TRUE(m_games.PumpUntil([&] { return m_ann->GetPeers().size() == 1 && m_bo->GetPeers().size() == 1; }));
    }
    void TearDown() override
    {
        NetworkHelper::GetQueue().Clear();
        NetPositionSync::SetClock(nullptr);
        GameSession::SetSource(nullptr);
    }
    // The helper's queue, filled while acting as the game, drained to the other game.
    void Flush(Store::LoopbackStoreBackend* from, Store::LoopbackStoreBackend* to)
    {
        m_games.ActAs(from);
        NetworkHelper::GetQueue().DrainTo({to->GetLoggedOnUser()});
    }
    // Acting as the game, reads the packets of the expected sender until count were read (or the
    // time is up) and hands 58 and 35 to the copies. Answers the loop's totals.
    NetMessages::ReceiveResult Receive(Store::LoopbackStoreBackend* at, Store::UserId expected, Copies& copies,
                                       int count)
    {
        m_games.ActAs(at);
        NetMessages::ReceiveResult total;
        m_games.PumpUntil([&] {
            const NetMessages::ReceiveResult result = NetMessages::ReceiveLoop(
                NetMessages::Layer::Older, [expected](uint64_t sender) { return sender == expected; },
                [&](uint8_t id, const uint8_t* data, uint32_t size, uint64_t) {
                    if (id == NetParamMessage::kId)
                        applied.push_back(copies.entity.ApplyMessage(data, size));
                    else if (id == NetPositionSync::kMessageId)
                        applied.push_back(copies.sync.OnMessage(data, size));
                });
            total.read += result.read;
            total.dispatched += result.dispatched;
            total.dropped += result.dropped;
            return total.read >= count;
        });
        return total;
    }

    SecondLayerGame m_session;
    LoopbackGames m_games;
    Store::LoopbackStoreBackend* m_ann = nullptr;
    Store::LoopbackStoreBackend* m_bo = nullptr;
    std::vector<bool> applied;
};
} // namespace

TEST_F(LoopbackNetTest, ParametersAndPositionsCrossTheBrokerAndApplyOnTheOtherGame)
{
    Copies annCopies;
    Copies boCopies;
    // Ann's entity moves twice and changes a parameter.
    m_games.ActAs(m_ann);
    annCopies.entity.SetIntParam(kAgeParam, 7, false);
    annCopies.entity.SendDirtyParams();
    s_loopbackClock = 1.0f;
    annCopies.sync.SetPosition({10.0f, 0.0f});
    ASSERT_TRUE(annCopies.sync.Send(1.0f));
    s_loopbackClock = 2.0f;
    annCopies.sync.SetPosition({20.0f, 0.0f});
    ASSERT_TRUE(annCopies.sync.Send(1.0f));
    Flush(m_ann, m_bo);

    const NetMessages::ReceiveResult got = Receive(m_bo, m_ann->GetLoggedOnUser(), boCopies, 3);
    EXPECT_EQ(got.read, 3);
    EXPECT_EQ(got.dispatched, 3);
    EXPECT_EQ(applied, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(boCopies.entity.GetIntParam(kAgeParam, 0), 7);
    EXPECT_EQ(boCopies.entity.notified, (std::vector<std::pair<uint32_t, int32_t>>{{kAgeParam, 7}}));
    // The first sample does not move the copy; with the second it glides toward the newest,
    // covering the way in one sample interval (1 s).
    EXPECT_EQ(boCopies.sync.GetPosition().x, 0.0f);
    ASSERT_EQ(boCopies.sync.GetSamples().size(), 1u);
    boCopies.sync.Apply(0.5f);
    EXPECT_NEAR(boCopies.sync.GetPosition().x, 10.0f, 1e-4f);

    // And back: Bo's change reaches Ann.
    applied.clear();
    m_games.ActAs(m_bo);
    boCopies.entity.SetBool(kUseParam, true);
    boCopies.entity.SendDirtyParams();
    Flush(m_bo, m_ann);
    EXPECT_EQ(Receive(m_ann, m_bo->GetLoggedOnUser(), annCopies, 1).dispatched, 1);
    EXPECT_TRUE(annCopies.entity.GetBool(kUseParam, false));
}

TEST_F(LoopbackNetTest, ShortNonFiniteAndUnknownMessagesAreDropped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    NetParamMessage param;
    param.owner = kSharedIdentity;
    param.paramId = kAgeParam;
    param.value = NetParamValue::Float(nan);
    const NetMessages::Buffer nanParam = param.Build();
    param.paramId = 12345;
    param.value = {NetParamValue::kInt, 3, 0};
    const NetMessages::Buffer unknownParam = param.Build();
    param.paramId = kAgeParam;
    const NetMessages::Buffer goodParam = param.Build();
    uint8_t nanPosition[NetPositionSync::kMessageSize];
    NetPositionSync::BuildMessage(nanPosition, NetPositionSync::kMessageId, kSharedIdentity, {nan, 1.0f}, 1.0f);
    uint8_t infTime[NetPositionSync::kMessageSize];
    NetPositionSync::BuildMessage(infTime, NetPositionSync::kMessageId, kSharedIdentity, {5.0f, 1.0f},
                                  std::numeric_limits<float>::infinity());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        // Read by the loop but not handed on (too short), or handed on and refused.
        bool loopDrops;
    };
    const Case cases[] = {
        {"58 one byte short", {goodParam.data(), goodParam.data() + goodParam.size - 1}, true},
        {"35 one byte short", {nanPosition, nanPosition + NetPositionSync::kMessageSize - 1}, true},
        {"58 with a NaN float", {nanParam.data(), nanParam.data() + nanParam.size}, false},
        {"58 of an unknown parameter", {unknownParam.data(), unknownParam.data() + unknownParam.size}, false},
        {"35 with a NaN position", {nanPosition, nanPosition + NetPositionSync::kMessageSize}, false},
        {"35 with an infinite time", {infTime, infTime + NetPositionSync::kMessageSize}, false},
    };
    Copies boCopies;
    for (const Case& c : cases)
    {
        applied.clear();
        m_games.ActAs(m_ann);
        ASSERT_TRUE(SendP2PMessage(m_bo->GetLoggedOnUser(), c.bytes.data(), static_cast<uint32_t>(c.bytes.size()),
                                   Store::kSendReliable))
            << c.what;
        const NetMessages::ReceiveResult got = Receive(m_bo, m_ann->GetLoggedOnUser(), boCopies, 1);
        EXPECT_EQ(got.read, 1) << c.what;
        EXPECT_EQ(got.dropped, c.loopDrops ? 1 : 0) << c.what;
        EXPECT_EQ(applied, c.loopDrops ? std::vector<bool>{} : std::vector<bool>{false}) << c.what;
    }
    EXPECT_EQ(boCopies.entity.FindParam(kAgeParam), -1);
    EXPECT_EQ(boCopies.entity.FindParam(12345), -1);
    EXPECT_TRUE(boCopies.sync.GetSamples().empty());
    EXPECT_EQ(boCopies.sync.GetPosition().x, 0.0f);
}

TEST_F(LoopbackNetTest, AForeignSenderIsNotHeardWhateverItsPacketClaims)
{
    NetParamMessage param;
    param.owner = kSharedIdentity;
    param.paramId = kAgeParam;
    param.value = {NetParamValue::kInt, 99, 0};
    const NetMessages::Buffer message = param.Build();
    const std::vector<uint8_t> bytes(message.data(), message.data() + message.size);

    RawBrokerClient mallory(m_games.Broker().GetPort());
    ASSERT_TRUE(m_games.PumpUntil([&] {
        mallory.Service();
        return mallory.connected;
    }));
    mallory.Send(Store::LoopbackWire::Hello(Store::LoopbackStoreBackend::UserIdOf("Mallory"), "Mallory"));
    // A delivery naming Ann as its sender is refused by the broker; a send reaches Bo as
    // Mallory's.
    const uint64_t dropped = m_games.Broker().GetDroppedCount();
    mallory.Send(RawBrokerClient::Packet(Store::LoopbackWire::kDeliver, m_ann->GetLoggedOnUser(), bytes));
    mallory.Send(RawBrokerClient::Packet(Store::LoopbackWire::kSend, m_bo->GetLoggedOnUser(), bytes));
    Copies boCopies;
    const NetMessages::ReceiveResult got = Receive(m_bo, m_ann->GetLoggedOnUser(), boCopies, 1);
    EXPECT_EQ(m_games.Broker().GetDroppedCount(), dropped + 1);
    EXPECT_EQ(got.read, 1);
    EXPECT_EQ(got.dropped, 1) << "Bo hears only Ann";
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(boCopies.entity.GetIntParam(kAgeParam, 0), 0);
}
