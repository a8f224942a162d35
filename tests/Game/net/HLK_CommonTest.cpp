// The messages both sides of the second layer apply: object messages by their id's offset, the
// missing-object hook, cell flags that keep the receiver's hidden bit, and the host's rule.
#include "tests/Game/net/HlkClientFixture.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/HLK_Common.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace hlktest;

namespace
{
class Attackable final : public GameObject, public IEnemyBase, public MsgExchange
{
public:
    explicit Attackable(uint64_t id) : GameObject(true, false)
    {
        SetIdentity(new BaseIdentifierItem(0));
        GetIdentity()->SetIdentifier(id);
    }
    int32_t GetType() const override { return 0x8000; }
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override { return 2; }
    bool IsAlive() const override { return true; }
    IEnemyBase* GetTarget() const override { return nullptr; }
    bool IsReplica() const override { return false; }
    void OnDamageDealt(IEnemyBase*, float) override {}
    void Post(const String&) override {}
    bool HandleNetMessage(const uint8_t* data, size_t size) override
    {
        received.push_back(data[0]);
        sizes.push_back(size);
        sendSwitch.push_back(NetNotifyFlag);
        return true;
    }
    std::vector<uint8_t> received;
    std::vector<size_t> sizes;
    std::vector<bool> sendSwitch;
};

class Common : public HLK_Common
{
public:
    void OnMissingObject(uint64_t id) override { missing.push_back(id); }
    using HLK_Common::SetHostApplies;
    std::vector<uint64_t> missing;
};

class HlkCommonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        new EnemyManager();
        m_object = std::make_unique<Attackable>(0x1122334455667788ull);
        m_host.world = &m_world;
        m_world.Resize(4, 3);
        IHLK_ClientHost::Set(&m_host);
    }
    void TearDown() override
    {
        m_object.reset();
        EnemyManager::ReleaseInstance();
        IHLK_ClientHost::Set(nullptr);
    }
    void Send(const std::vector<uint8_t>& m) { m_common.Dispatch(m[0], m.data(), static_cast<uint32_t>(m.size()), 9); }

    RecordingHost m_host;
    FixtureWorld m_world;
    Common m_common;
    std::unique_ptr<Attackable> m_object;
};
} // namespace

TEST_F(HlkCommonTest, ObjectMessagesFindTheirObjectAtTheirIdsOffset)
{
    ASSERT_EQ(EnemyManager::Instance()->FindById(0x1122334455667788ull), m_object.get());
    const uint64_t id = 0x1122334455667788ull;
    const struct
    {
        uint8_t message;
        size_t size;
        size_t at;
    } cases[] = {{27, 41, 9}, {28, 21, 5}, {29, 9, 1}, {41, 37, 1}, {37, 9, 1}, {46, 12, 1}, {104, 30, 1}};
    for (const auto& c : cases)
    {
        std::vector<uint8_t> m = Msg(c.message, c.size);
        Put64(m, c.at, id);
        Send(m);
    }
    std::vector<uint8_t> param = Msg(58, 35);
    Put64(param, 1, id);
    Send(param);
    EXPECT_EQ(m_object->received, (std::vector<uint8_t>{27, 28, 29, 41, 37, 46, 104, 58}));
    EXPECT_EQ(m_object->sizes[0], 41u);
    // Each is applied with the send switch off, and the switch is on again afterwards.
    for (bool on : m_object->sendSwitch)
        EXPECT_FALSE(on);
    EXPECT_TRUE(NetNotifyFlag);
    EXPECT_TRUE(m_common.missing.empty());

    // A missing object: the hook, except for 37 and 46; a parameter for an item entity is not an
    // object's.
    for (uint8_t message : {29, 37, 46, 30})
    {
        std::vector<uint8_t> m = Msg(message, 9);
        Put64(m, 1, 77);
        Send(m);
    }
    Put32(param, 31, 1);
    Send(param);
    EXPECT_EQ(m_common.missing, (std::vector<uint64_t>{77, 77}));
    EXPECT_EQ(m_object->received.size(), 8u);
}

TEST_F(HlkCommonTest, CellFlagsKeepTheReceiversHiddenBit)
{
    m_world.cells[5].flags = CellFlags::kHidden;
    m_world.cells[6].flags = 0;
    auto flags = [](int32_t x, int32_t y, uint16_t value) {
        std::vector<uint8_t> m = Msg(26, 12);
        Put32(m, 1, static_cast<uint32_t>(x));
        Put32(m, 5, static_cast<uint32_t>(y));
        m[9] = static_cast<uint8_t>(value);
        m[10] = static_cast<uint8_t>(value >> 8);
        return m;
    };
    Send(flags(1, 1, CellFlags::kGrass));
    Send(flags(2, 1, CellFlags::kGrass | CellFlags::kHidden | CellFlags::kFrontLocked));
    EXPECT_EQ(m_world.cells[5].flags, CellFlags::kGrass | CellFlags::kHidden);
    EXPECT_EQ(m_world.cells[6].flags, CellFlags::kGrass | CellFlags::kFrontLocked);
    // Outside the grid: nothing.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, 3}, std::pair{0x7FFFFFFF, 0x7FFFFFFF}})
        Send(flags(x, y, CellFlags::kGrass));
    int flagged = 0;
    for (const WorldCell& cell : m_world.cells)
        flagged += (cell.flags & CellFlags::kGrass) ? 1 : 0;
    EXPECT_EQ(flagged, 2);
}

TEST_F(HlkCommonTest, BlocksBreakStatesChangeAndParametersReachPlacedEntities)
{
    std::vector<uint8_t> crash = Msg(22, 32);
    Put32(crash, 1, 2);
    Put32(crash, 5, 1);
    Put32(crash, 9, static_cast<uint32_t>(-1));
    Put64(crash, 13, 0xABCDull);
    Put64(crash, 21, 0x42ull);
    crash[29] = 1;
    Send(crash);
    // Outside the grid: nothing.
    Put32(crash, 1, 4);
    Send(crash);
    EXPECT_EQ(m_world.crashes, (std::vector<FixtureWorld::Crash>{{2, 1, -1, 0xABCD, 0x42, true, false}}));

    std::vector<uint8_t> move = Msg(24, 28);
    Put64(move, 1, 0x31);
    PutF(move, 9, 100.0f);
    PutF(move, 13, 200.0f);
    Send(move);
    PutF(move, 17, std::numeric_limits<float>::infinity());
    Send(move);
    // The motion record starts with the entity's id.
    EXPECT_EQ(m_world.moves, (std::vector<FixtureWorld::Move>{{0x31, 100.0f, 200.0f, 0x31, 27}}));

    std::vector<uint8_t> state = Msg(51, 13);
    Put64(state, 1, 0x99);
    Put32(state, 9, 0xFEEDu);
    Send(state);
    EXPECT_EQ(m_world.states, (std::vector<std::pair<uint64_t, uint32_t>>{{0x99, 0xFEED}}));

    std::vector<uint8_t> param = Msg(58, 35);
    Put64(param, 1, 0x55);
    Put32(param, 31, 1);
    Send(param);
    Put32(param, 31, 2);
    Send(param);
    EXPECT_EQ(m_world.params, (std::vector<std::pair<uint64_t, uint32_t>>{{0x55, 35}}));
    EXPECT_TRUE(NetNotifyFlag);
}

TEST_F(HlkCommonTest, WithTheHostApplyingItNothingIsApplied)
{
    m_common.SetHostApplies(true);
    std::vector<uint8_t> m = Msg(29, 9);
    Put64(m, 1, 0x1122334455667788ull);
    Send(m);
    Put64(m, 1, 5);
    Send(m);
    std::vector<uint8_t> cell = Msg(26, 12);
    cell[9] = CellFlags::kGrass;
    Send(cell);
    Send(Msg(22, 32));
    Send(Msg(51, 13));
    EXPECT_TRUE(m_world.crashes.empty());
    EXPECT_TRUE(m_world.states.empty());
    EXPECT_TRUE(m_object->received.empty());
    EXPECT_TRUE(m_common.missing.empty());
    EXPECT_EQ(m_world.cells[0].flags, CellFlags::kHidden);
}
