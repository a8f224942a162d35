// Network parameters: the local setters, received values, the snapshot, message 58 between two
// copies of an object, and the identity's fold.
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "core/HashString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace
{
// The tests follow a parameter from a local setter through SendDirtyParams into the fixture's
// client queue, then as bytes into another entity's ApplyMessage. A setter marks a value as
// unsent, and sending clears that mark, which decides whether a received value may replace it.
// Received changes show up as recorded notifications or are fetched with PopChangedParam and
// TakeParam. The later tests collect the snapshot, damage a valid message byte by byte, and check
// the identity hash.
const uint32_t kAge = HashName("NET_PARAM_AGE");
const uint32_t kUse = HashName("NET_PARAM_USE");
const uint32_t kWay = HashName("NET_PARAM_ELEVATOR_WAY");

// The identity base is listed first so that it is constructed before the manager receives the
// pointer to it. Two entities built with the same id act as two copies of one object.
struct ParamsEntity : BaseIdentifierItem, NetworkParamsManager
{
    ParamsEntity() : NetworkParamsManager(this, NetParamMessage::kOwnerItemEntity) {}
    explicit ParamsEntity(uint64_t id)
        : BaseIdentifierItem(id), NetworkParamsManager(this, NetParamMessage::kOwnerItemEntity)
    {
    }
    // Keeps every notification in order, so a test can check that one came and also that none did.
    void OnNetParamChanged(uint32_t nameHash, int32_t value) override { notified.push_back({nameHash, value}); }
    std::vector<std::pair<uint32_t, int32_t>> notified;
};

class NetworkParamsTest : public ::testing::Test
{
protected:
    void SetUp() override { NetworkHelper::SetHlkClientQueue(&m_queue); }
    void TearDown() override { NetworkHelper::SetHlkClientQueue(nullptr); }
    // What the client queue holds, in order, and empties it.
    std::vector<std::vector<uint8_t>> Sent()
    {
        std::vector<std::vector<uint8_t>> sent;
        m_queue.Drain([&sent](const uint8_t* data, uint32_t size, int32_t type) {
            EXPECT_NE(type, 0) << "parameters go reliable";
            sent.emplace_back(data, data + size);
        });
        return sent;
    }
    NetMessages::Queue m_queue;
};
} // namespace

// The steps share one entity and build on each other, so their order matters. SetIntParam and
// SetInt store 5 under different tags, which makes the same number a change. A pair counts as
// changed when just its second half differs.
TEST_F(NetworkParamsTest, SettersSendOnlyChangesUnlessForcedAndOtherTagsAlwaysOverwrite)
{
    ParamsEntity entity;
    struct Step
    {
        const char* what;
        void (*set)(ParamsEntity&);
        size_t sends;
    };
    const Step steps[] = {
        {"first int", [](ParamsEntity& e) { e.SetIntParam(kAge, 5, false); }, 1},
        {"equal int", [](ParamsEntity& e) { e.SetIntParam(kAge, 5, false); }, 0},
        {"equal int forced", [](ParamsEntity& e) { e.SetIntParam(kAge, 5, true); }, 1},
        {"same value other tag", [](ParamsEntity& e) { e.SetInt(kAge, 5, false); }, 1},
        {"equal under that tag", [](ParamsEntity& e) { e.SetInt(kAge, 5, false); }, 0},
        {"bool", [](ParamsEntity& e) { e.SetBool(kUse, true); }, 1},
        {"equal bool", [](ParamsEntity& e) { e.SetBool(kUse, true); }, 0},
        {"bool forced setter", [](ParamsEntity& e) { e.SetBoolForced(kUse, true); }, 1},
        {"pair", [](ParamsEntity& e) { e.SetIntPair(kWay, 1, 2); }, 1},
        {"pair other high word", [](ParamsEntity& e) { e.SetIntPair(kWay, 1, 3); }, 1},
        {"local int", [](ParamsEntity& e) { e.SetLocalIntParam(kAge, 5); }, 1},
    };
    for (const Step& step : steps)
    {
        step.set(entity);
        // The setters leave the value waiting, and this call puts it in the queue. Sent then
        // empties the queue, so each step counts its own messages.
        entity.SendDirtyParams();
        EXPECT_EQ(Sent().size(), step.sends) << step.what;
    }
    EXPECT_TRUE(entity.notified.empty()) << "local setters never notify";
}

TEST_F(NetworkParamsTest, AMessageCarriesItsOwnerAndValueAndAppliesOnTheOtherCopy)
{
    ParamsEntity local(0x1122334455667788ull);
    ParamsEntity remote(0x1122334455667788ull);
    local.SetIntPair(kWay, -7, 9);
    local.SetIntParam(kAge, 42, false);
    local.SendDirtyParams();
    const std::vector<std::vector<uint8_t>> sent = Sent();
    // One message for each parameter, in the order they were set, so the pair comes first.
    ASSERT_EQ(sent.size(), 2u);
    const std::vector<uint8_t>& first = sent[0];
    ASSERT_EQ(first.size(), 35u);
    EXPECT_EQ(first[0], 58);
    // The owner takes bytes 1 to 8, lowest byte first: 0x88 opens it and 0x11 closes it.
    EXPECT_EQ(first[1], 0x88);
    EXPECT_EQ(first[8], 0x11);
    uint32_t id = 0;
    // The parameter id starts at offset 9, which is not aligned for a 32-bit read, so it is copied
    // out.
    std::memcpy(&id, &first[9], 4);
    EXPECT_EQ(id, kWay);
    EXPECT_EQ(first[14], 10) << "pair tag";
    EXPECT_EQ(first[31], 1) << "item entity";
    for (const auto& message : sent)
        EXPECT_TRUE(remote.ApplyMessage(message.data(), message.size()));
    // Both messages were applied, but only the plain int notifies. The pair has to be asked for
    // with PopChangedParam, which hands a change out once.
    EXPECT_EQ(remote.notified, (std::vector<std::pair<uint32_t, int32_t>>{{kAge, 42}}));
    NetParamValue value;
    ASSERT_TRUE(remote.PopChangedParam(kWay, value));
    EXPECT_EQ(value, (NetParamValue{NetParamValue::kIntPair, -7, 9}));
    EXPECT_FALSE(remote.PopChangedParam(kWay, value)) << "read once";
    // TakeParam also uses up the change, so a later PopChangedParam finds nothing. For a parameter
    // that was never set it returns a default value.
    EXPECT_EQ(remote.TakeParam(kAge).a, 42);
    EXPECT_FALSE(remote.PopChangedParam(kAge, value)) << "taken";
    EXPECT_EQ(remote.TakeParam(kUse), NetParamValue{}) << "absent";

    ParamsEntity stranger(99);
    EXPECT_FALSE(stranger.ApplyMessage(sent[0].data(), sent[0].size())) << "another owner";
}

TEST_F(NetworkParamsTest, AReceivedValueLosesToAnUnsentLocalOneUnlessForcedAndAnEqualOneIsQuiet)
{
    ParamsEntity entity(1);
    entity.SetIntParam(kAge, 1, false);
    // The local 1 has not been sent yet, so the received 2 is ignored.
    entity.SetParam(kAge, {NetParamValue::kInt, 2, 0}, false);
    EXPECT_EQ(entity.GetIntParam(kAge, 0), 1);
    entity.SendDirtyParams();
    // The result is not needed. The call empties the queue.
    Sent();
    entity.SetParam(kAge, {NetParamValue::kInt, 1, 0}, false);
    EXPECT_TRUE(entity.notified.empty()) << "equal";
    entity.SetParam(kAge, {NetParamValue::kInt, 1, 0}, true);
    EXPECT_EQ(entity.notified.size(), 1u) << "forced equal notifies";
    entity.SetIntParam(kAge, 3, false);
    // The forced 4 replaces the unsent 3 and clears its dirty flag as well.
    entity.SetParam(kAge, {NetParamValue::kInt, 4, 0}, true);
    EXPECT_EQ(entity.GetIntParam(kAge, 0), 4) << "forced wins over an unsent change";
    EXPECT_FALSE(entity.IsParamDirty(kAge));
}

TEST_F(NetworkParamsTest, TheSnapshotLeavesOutForcedAndLocalSettersAndClearsDirtyFlags)
{
    ParamsEntity entity(5);
    entity.SetIntParam(kAge, 1, false);
    entity.SetBoolForced(kUse, true);
    entity.SetLocalIntParam(HashName("NET_PARAM_DIALOG"), 3);
    entity.SetIntPair(kWay, 1, 2);
    entity.SendDirtyParams();
    // All four setters queued a message. They are removed here so that the count of 0 further down
    // shows that collecting adds nothing to the queue.
    Sent();
    std::vector<NetMessages::Buffer> snapshot;
    entity.CollectParamMessages(snapshot);
    // Of the four parameters, the forced bool and the local int are missing. The other two keep
    // the order in which they were set.
    ASSERT_EQ(snapshot.size(), 2u);
    uint32_t id = 0;
    std::memcpy(&id, snapshot[0].data() + 9, 4);
    EXPECT_EQ(id, kAge);
    std::memcpy(&id, snapshot[1].data() + 9, 4);
    EXPECT_EQ(id, kWay);
    EXPECT_EQ(m_queue.ReliableCount(), 0u) << "collected, not sent";

    // Built without an owner, the manager has no identity to write into a message. The same setter
    // does reach the snapshot of the entity above.
    NetworkParamsManager anonymous;
    anonymous.SetIntParam(kAge, 1, false);
    snapshot.clear();
    anonymous.CollectParamMessages(snapshot);
    EXPECT_TRUE(snapshot.empty()) << "no identity, no snapshot";
}

TEST_F(NetworkParamsTest, ReceivedMessagesAreCheckedBeforeTheyAreRead)
{
    NetParamMessage good;
    good.owner = 7;
    good.paramId = kAge;
    good.value = NetParamValue::Float(1.5f);
    const NetMessages::Buffer built = good.Build();
    const std::vector<uint8_t> base(built.data(), built.data() + built.size);
    NetParamMessage read;
    ASSERT_TRUE(NetParamMessage::Read(base.data(), base.size(), read));
    EXPECT_EQ(read.value, good.value);
    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t byte;
        size_t size;
    };
    // Each row overwrites one byte of the valid message and passes a length. The first row writes
    // back the 58 that is already there, so only the length of 34 is wrong.
    const Case cases[] = {
        {"short", 0, 58, 34},
        {"other id", 0, 57, 35},
        {"owner kind 2", 31, 2, 35},
        {"unknown parameter", 9, 0x5A, 35},
        {"non-finite float", 18, 0x7F, 35},
        {"text value", 14, 4, 35},
        {"tag outside the table", 14, 0, 35},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = base;
        bad[c.offset] = c.byte;
        // The float 1.5 is 0x3FC00000, with its top bytes at offsets 17 and 18. Writing 0x80 and
        // 0x7F there gives 0x7F800000, which is infinity.
        if (c.offset == 18)
            bad[17] = 0x80;
        EXPECT_FALSE(NetParamMessage::Read(bad.data(), c.size, read)) << c.what;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first half is finite, so the message is refused only if the second half is checked too.
    good.value = NetParamValue::FloatPair(0.0f, nan);
    const NetMessages::Buffer pair = good.Build();
    EXPECT_FALSE(NetParamMessage::Read(pair.data(), pair.size, read));
}

TEST(NetworkIdentity, BytesFoldAsSignedInOneAccumulator)
{
    std::array<uint8_t, 64> bytes;
    bytes.fill(1);
    // The fold starts at 5381 and multiplies by 33 before adding each byte. Over 64 bytes it
    // overflows, which unsigned arithmetic wraps in the same way on both sides.
    uint64_t expected = 5381;
    for (int i = 0; i < 64; ++i)
        expected = expected * 33u + 1u;
    EXPECT_EQ(BaseIdentifierItem::FoldIdentifier(bytes), expected);
    // The last byte 200 adds -56, not 200.
    bytes[63] = 200;
    // Nothing is multiplied after the last byte, so swapping its 1 for -56 (200 - 256) lowers the
    // result by exactly 57.
    EXPECT_EQ(BaseIdentifierItem::FoldIdentifier(bytes), expected - 1u - 56u);
}
