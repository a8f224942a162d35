// The messages both sides of the second layer apply: object messages by their id's offset, the
// missing-object hook, cell flags that keep the receiver's hidden bit, and the host's rule.
#include "tests/Game/net/HlkClientFixture.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/HLK_Common.h"
#include "Source/Game/net/NetworkParamsManager.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/MsgExchange.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <string_view>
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
        // The id is written after the identity is attached to the object, and
        // EnemyManager::FindById finds the object by it. The objects made for creations pass 0
        // here and take their id from the message that made them.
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
        // The switch is sampled inside the handler because the dispatcher turns it on again before
        // it returns, so a check after Send could not tell whether it had been off.
        sendSwitch.push_back(NetNotifyFlag);
        return true;
    }
    std::vector<uint8_t> received;
    std::vector<size_t> sizes;
    std::vector<bool> sendSwitch;
};

// An attackable object with a parameter list that reads its messages the combat base's way.
class ParamObject final : public GameObject, public IEnemyBase, public NetworkParamsManager
{
public:
    // Needs a live EnemyManager, as the dispatcher finds the object through it. HandleNetMessage
    // is not overridden here, so the tests run the inherited reading of a parameter message,
    // including its check of the owner's id against the one set here.
    explicit ParamObject(uint64_t id) : GameObject(true, false)
    {
        SetIdentity(new BaseIdentifierItem(0));
        SetNetworkId(id);
    }
    int32_t GetType() const override { return 0x8000; }
    int32_t GetHostility() const override { return 2; }
    int32_t GetClan() const override { return 2; }
    bool IsAlive() const override { return true; }
    IEnemyBase* GetTarget() const override { return nullptr; }
    bool IsReplica() const override { return true; }
    void OnDamageDealt(IEnemyBase*, float) override {}
};

// Collects the ids the dispatcher could not resolve, in order and with repeats, and makes
// SetHostApplies callable from the tests.
class Common : public HLK_Common
{
public:
    void OnMissingObject(uint64_t id) override { missing.push_back(id); }
    using HLK_Common::SetHostApplies;
    std::vector<uint64_t> missing;
};

// Kept outside the fixture because the log hook is a plain function and can't carry an object. It
// outlives a test, so a test that reads it clears it first.
std::vector<std::string> s_logged;
void RecordLog(int, std::string_view text) { s_logged.emplace_back(text); }

// Builds message 23 in 20 bytes: the cell at 1 and 5, the block index at 9, the two flags at 13
// and 14 and the variant at 16. Signed values go through uint32_t, so a block of -1 travels as
// 0xFFFFFFFF and has to come out as -1 again.
std::vector<uint8_t> Placement(int32_t x, int32_t y, int32_t block, uint8_t front, uint8_t instanceOnly,
                               int32_t variant)
{
    std::vector<uint8_t> m = Msg(23, 20);
    Put32(m, 1, static_cast<uint32_t>(x));
    Put32(m, 5, static_cast<uint32_t>(y));
    Put32(m, 9, static_cast<uint32_t>(block));
    m[13] = front;
    m[14] = instanceOnly;
    Put32(m, 16, static_cast<uint32_t>(variant));
    return m;
}

class HlkCommonTest : public ::testing::Test
{
protected:
    // The manager is made before the object so that the object can be found by its id, and the
    // world has its 4 by 3 cells before the host that points to it is published.
    void SetUp() override
    {
        // The pointer is not kept: the manager is reached through Instance() and ended by
        // ReleaseInstance() in TearDown.
        new EnemyManager();
        m_object = std::make_unique<Attackable>(0x1122334455667788ull);
        m_host.world = &m_world;
        m_world.Resize(4, 3);
        IHLK_ClientHost::Set(&m_host);
    }
    // Runs in the reverse order of SetUp: the created objects and the fixture's own object go
    // while the manager still exists, then the manager, and last the global host pointer, which
    // would otherwise point into a destroyed fixture.
    void TearDown() override
    {
        m_made.clear();
        m_object.reset();
        EnemyManager::ReleaseInstance();
        IHLK_ClientHost::Set(nullptr);
    }
    // Takes the message id from byte 0, so the vector must not be empty, and passes the vector's
    // real size, which lets a test send a packet shorter than its message requires.
    void Send(const std::vector<uint8_t>& m) { m_common.Dispatch(m[0], m.data(), static_cast<uint32_t>(m.size()), 9); }
    // The creations of the world answer with new objects of no id, kept here.
    void MakeObjectsOnCreation()
    {
        // The world receives a raw pointer while m_made keeps the ownership. Dwarves come through
        // this function as well as creatures, so m_made lists both in the order they were made.
        m_world.makeCreature = [this]() -> IEnemyBase* {
            m_made.push_back(std::make_unique<Attackable>(0));
            return m_made.back().get();
        };
    }
    std::vector<std::unique_ptr<Attackable>> m_made;

    RecordingHost m_host;
    FixtureWorld m_world;
    Common m_common;
    std::unique_ptr<Attackable> m_object;
};
} // namespace

TEST_F(HlkCommonTest, ObjectMessagesFindTheirObjectAtTheirIdsOffset)
{
    // Checked before any message is sent: if the manager did not know the object, the failures
    // below would say nothing about the offsets.
    ASSERT_EQ(EnemyManager::Instance()->FindById(0x1122334455667788ull), m_object.get());
    const uint64_t id = 0x1122334455667788ull;
    // Each row is a message id, its full size and the byte where the object's id starts. For {27,
    // 41, 9} the eight id bytes are 9-16 of 41, and a dispatcher reading them at 1 would miss the
    // object and call the hook instead.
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
    // The message still carries the known object's id; only the owner kind at byte 31 changes to
    // 1. The object's count therefore stays at 8, the seven rows of the table and the first
    // parameter.
    Put32(param, 31, 1);
    Send(param);
    // Four messages named the unknown id 77, but only 29 and 30 reach the hook, hence two entries.
    EXPECT_EQ(m_common.missing, (std::vector<uint64_t>{77, 77}));
    EXPECT_EQ(m_object->received.size(), 8u);
}

TEST_F(HlkCommonTest, CellFlagsKeepTheReceiversHiddenBit)
{
    // Cells are stored row by row, so in a grid 4 wide the cell (1, 1) is 1 * 4 + 1 = 5 and (2, 1)
    // is 6. One starts hidden and the other does not, to show the bit kept in both directions.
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
    // The sender claims the cell is hidden but the receiver's cell 6 is not, so that bit is
    // dropped while grass and the front lock are taken.
    Send(flags(2, 1, CellFlags::kGrass | CellFlags::kHidden | CellFlags::kFrontLocked));
    EXPECT_EQ(m_world.cells[5].flags, CellFlags::kGrass | CellFlags::kHidden);
    EXPECT_EQ(m_world.cells[6].flags, CellFlags::kGrass | CellFlags::kFrontLocked);
    // Outside the grid: nothing.
    for (auto [x, y] : {std::pair{-1, 0}, std::pair{4, 0}, std::pair{0, 3}, std::pair{0x7FFFFFFF, 0x7FFFFFFF}})
        Send(flags(x, y, CellFlags::kGrass));
    int flagged = 0;
    for (const WorldCell& cell : m_world.cells)
        flagged += (cell.flags & CellFlags::kGrass) ? 1 : 0;
    // Only cells 5 and 6 have grass, so no outside coordinate wrapped into another cell. For
    // example (4, 0) unchecked would be index 4, which is cell (0, 1).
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
    // The position at 9 and 13 is still finite; an infinite float at 17, inside the motion record,
    // is enough to refuse the whole message.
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
    // Kind 1 goes to the world with all 35 bytes. Kind 2 goes nowhere, so the list below still has
    // one entry.
    Put32(param, 31, 2);
    Send(param);
    EXPECT_EQ(m_world.params, (std::vector<std::pair<uint64_t, uint32_t>>{{0x55, 35}}));
    EXPECT_TRUE(NetNotifyFlag);
}

TEST_F(HlkCommonTest, WithTheHostApplyingItNothingIsApplied)
{
    // With this set, the dispatcher must drop messages it would otherwise apply. Those below are
    // built to be acceptable, so the empty lists come from the switch and not from a failed check.
    m_common.SetHostApplies(true);
    std::vector<uint8_t> m = Msg(29, 9);
    Put64(m, 1, 0x1122334455667788ull);
    Send(m);
    // Id 5 belongs to no object. Normally message 29 would call the missing-object hook for it;
    // here even the hook must stay silent.
    Put64(m, 1, 5);
    Send(m);
    std::vector<uint8_t> cell = Msg(26, 12);
    cell[9] = CellFlags::kGrass;
    Send(cell);
    Send(Msg(22, 32));
    Send(Msg(51, 13));
    // Without this the world would have no object to return, and a creation that slipped through
    // could look like one that was held back.
    MakeObjectsOnCreation();
    Send(Placement(1, 1, 1, 1, 0, 0));
    std::vector<uint8_t> dwarf = Msg(31, 129);
    Put64(dwarf, 1, 0x88);
    dwarf[9] = 1;
    Send(dwarf);
    std::vector<uint8_t> creature = Msg(43, 54);
    Put64(creature, 1, 0x89);
    creature[9] = 'g';
    creature[39] = 1;
    Send(creature);
    std::vector<uint8_t> entity = Msg(34, 83);
    Put64(entity, 5, 0x90);
    Send(entity);
    EXPECT_TRUE(m_world.placements.empty());
    EXPECT_TRUE(m_world.dwarfSpawns.empty());
    EXPECT_TRUE(m_world.creatureSpawns.empty());
    EXPECT_TRUE(m_world.itemSpawns.empty());
    EXPECT_TRUE(m_world.crashes.empty());
    EXPECT_TRUE(m_world.states.empty());
    EXPECT_TRUE(m_object->received.empty());
    EXPECT_TRUE(m_common.missing.empty());
    // The flag message left its coordinates at zero and so aimed at cell 0. Had it been applied,
    // the cell would show grass beside its hidden bit.
    EXPECT_EQ(m_world.cells[0].flags, CellFlags::kHidden);
}

TEST_F(HlkCommonTest, BlocksPlacedAreCheckedAndAppliedQuietly)
{
    // With the 4 by 3 grid the last valid cell is (3, 2). Blocks from -1 to 3 are accepted, while
    // -2 and 4 are refused. The variant column is compared only for rows that are applied.
    const struct
    {
        std::vector<uint8_t> message;
        bool applied;
        int32_t variant;
    } cases[] = {
        {Placement(1, 2, 3, 1, 0, 5), true, 5},
        {Placement(0, 0, -1, 0, 0, -1), true, -1},
        {Placement(3, 2, 0, 1, 1, 0), true, 0},
        // A variant beyond the nibble is none; the block is still placed.
        {Placement(2, 1, 2, 1, 0, 16), true, -1},
        {Placement(4, 0, 1, 1, 0, 0), false, 0},
        {Placement(0, 3, 1, 1, 0, 0), false, 0},
        {Placement(-1, 0, 1, 1, 0, 0), false, 0},
        {Placement(1, 1, 4, 1, 0, 0), false, 0},
        {Placement(1, 1, -2, 1, 0, 0), false, 0},
    };
    size_t applied = 0;
    for (const auto& c : cases)
    {
        Send(c.message);
        // An assertion rather than an expectation, because the lines below read back(), which
        // would be the previous row's placement, or nothing at all, if this one had not been
        // recorded.
        ASSERT_EQ(m_world.placements.size(), applied + (c.applied ? 1 : 0)) << "case " << &c - cases;
        if (!c.applied)
            continue;
        const HLK_BlockPlacement& p = m_world.placements.back();
        EXPECT_EQ(p.x, static_cast<int32_t>(NetMessages::GetU32(c.message.data() + 1)));
        EXPECT_EQ(p.blockIndex, static_cast<int32_t>(NetMessages::GetU32(c.message.data() + 9)));
        EXPECT_EQ(p.front, c.message[13] != 0);
        EXPECT_EQ(p.instanceOnly, c.message[14] != 0);
        EXPECT_EQ(p.variant, c.variant);
        // The world noted the send switch while it placed the block. It must be off there, or
        // applying a received placement could send it out again.
        EXPECT_FALSE(m_world.placementSending.back());
        ++applied;
    }
    EXPECT_TRUE(NetNotifyFlag);
}

TEST_F(HlkCommonTest, DroppedEntitiesAreMadeOrRefreshedFromACheckedRecord)
{
    World world;
    World* const previous = CurrentWorld;
    // The check of the resource index needs a current world. The pointer is global and this world
    // lives on the stack, so the previous one is put back before the test ends.
    CurrentWorld = &world;
    // Two resources make 0 and 1 the valid indexes, and 2 the first unknown one.
    world.GetResources().resize(2);
    for (int32_t i = 0; i < 2; ++i)
        world.GetResources()[static_cast<size_t>(i)].index = i;
    auto dropped = [](uint64_t id, int32_t resource, uint8_t create) {
        std::vector<uint8_t> m = Msg(25, 96);
        Put64(m, 1, id);
        PutF(m, 9, 120.0f);
        PutF(m, 13, 60.0f);
        Put32(m, 59, static_cast<uint32_t>(resource));
        Put32(m, 63, static_cast<uint32_t>(-1));
        PutF(m, 67, -1.0f);
        m[75] = create;
        return m;
    };
    Send(dropped(0x70, 1, 1));
    Send(dropped(0x71, 0, 0));
    // An unknown resource, an id of 0 and a float that is not a number are refused.
    Send(dropped(0x72, 2, 1));
    Send(dropped(0, 1, 1));
    // Each pass spoils one float of an otherwise valid message, so every offset is shown to be
    // checked by itself. The last, at 88, fills bytes 88-91 and so ends exactly where the record
    // does.
    for (uint32_t at : {17u, 41u, 67u, 79u, 88u})
    {
        std::vector<uint8_t> m = dropped(0x73, 1, 1);
        PutF(m, at, std::numeric_limits<float>::quiet_NaN());
        Send(m);
    }
    // The record is bytes 1-91: it starts with the id's low byte.
    EXPECT_EQ(m_world.droppedStates,
              (std::vector<FixtureWorld::DroppedState>{{0x70, 120.0f, 60.0f, 0x70, 91, true, false},
                                                       {0x71, 120.0f, 60.0f, 0x71, 91, false, false}}));
    // The older layer's sender puts its slot at bytes 92-95, the owner of an entity made here.
    m_world.droppedStates.clear();
    // The rule has to be set before the message is sent, since it decides whether bytes 92-95 are
    // read as the owner. The slot 2 written there comes back as the last field.
    m_common.SetOlderLayerRules(true);
    std::vector<uint8_t> owned = dropped(0x74, 1, 1);
    Put32(owned, 92, 2);
    Send(owned);
    EXPECT_EQ(m_world.droppedStates,
              (std::vector<FixtureWorld::DroppedState>{{0x74, 120.0f, 60.0f, 0x74, 91, true, false, 2}}));
    CurrentWorld = previous;
}

TEST_F(HlkCommonTest, CreaturesAndDwarvesComeAndGo)
{
    MakeObjectsOnCreation();
    s_logged.clear();
    CoreServices::SetLog(&RecordLog);
    auto creature = [](uint64_t id, const char* kind, uint8_t create, uint8_t remove) {
        std::vector<uint8_t> m = Msg(43, 54);
        Put64(m, 1, id);
        // The name field is bytes 9-38. Copying at most 30 bytes keeps a long name off the create
        // flag at 39, and a name of exactly 30 leaves no terminating zero.
        std::memcpy(m.data() + 9, kind, std::min<size_t>(std::strlen(kind), 30));
        m[39] = create;
        m[40] = remove;
        Put32(m, 41, 2);
        PutF(m, 45, 300.0f);
        PutF(m, 49, 480.0f);
        m[53] = 7;
        return m;
    };
    Send(creature(0x4001, "goblin", 1, 0));
    // Asserted, since the lines below index the first element of both lists.
    ASSERT_EQ(m_made.size(), 1u);
    ASSERT_EQ(m_world.creatureSpawns.size(), 1u);
    EXPECT_EQ(m_world.creatureSpawns[0].kind, "goblin");
    EXPECT_EQ(m_world.creatureSpawns[0].argument, 7);
    EXPECT_EQ(m_world.creatureSpawns[0].owner, 2);
    EXPECT_FLOAT_EQ(m_world.creatureSpawns[0].y, 480.0f);
    // The new creature carries the id, is found by it and was handed the message.
    EXPECT_EQ(EnemyManager::Instance()->FindById(0x4001), m_made[0].get());
    EXPECT_EQ(m_made[0]->received, (std::vector<uint8_t>{43}));
    EXPECT_FALSE(m_made[0]->sendSwitch[0]);

    // The same id again is logged and makes nothing; a name that fills its field without an end,
    // an empty name, a point that is not a number and an id of 0 make nothing either.
    Send(creature(0x4001, "goblin", 1, 0));
    EXPECT_EQ(s_logged, (std::vector<std::string>{"Attemt to create creature with exist guid."}));
    // 26 letters and 4 digits fill all 30 bytes of the field, so a reader looking for the end
    // would run on into the create flag.
    Send(creature(0x4002, "abcdefghijklmnopqrstuvwxyz0123", 1, 0));
    Send(creature(0x4003, "", 1, 0));
    std::vector<uint8_t> nan = creature(0x4004, "goblin", 1, 0);
    PutF(nan, 45, std::numeric_limits<float>::infinity());
    Send(nan);
    Send(creature(0, "goblin", 1, 0));
    EXPECT_EQ(m_made.size(), 1u);

    // Removal marks the known creature; an unknown one is nothing.
    Send(creature(0x4001, "", 0, 1));
    Send(creature(0x4999, "", 0, 1));
    EXPECT_TRUE(m_made[0]->IsOutOfPlay());

    auto dwarf = [](uint64_t id, uint8_t appear, uint8_t remove, uint8_t gender) {
        std::vector<uint8_t> m = Msg(31, 129);
        Put64(m, 1, id);
        m[9] = appear;
        m[10] = remove;
        Put32(m, 121, 5);
        m[125] = gender;
        m[126] = 1;
        return m;
    };
    Send(dwarf(0x5001, 1, 0, 1));
    Send(dwarf(0x5001, 1, 0, 1));
    Send(dwarf(0x5002, 1, 0, 0));
    Send(dwarf(0, 1, 0, 0));
    EXPECT_EQ(m_world.dwarfSpawns,
              (std::vector<FixtureWorld::DwarfSpawn>{{true, 5, true, 0x5001}, {false, 5, true, 0x5002}}))
        << "a dwarf already known is not made twice";
    ASSERT_EQ(m_made.size(), 3u);
    // m_made now holds the goblin at 0 and the two dwarves at 1 and 2.
    EXPECT_EQ(EnemyManager::Instance()->FindById(0x5001), m_made[1].get());
    // A single entry, although the message for 0x5001 was sent twice: the repeat is not handed to
    // the dwarf that already exists.
    EXPECT_EQ(m_made[1]->received, (std::vector<uint8_t>{31}));
    Send(dwarf(0x5002, 0, 1, 0));
    EXPECT_TRUE(m_made[2]->IsOutOfPlay());
    EXPECT_FALSE(m_made[1]->IsOutOfPlay());
    EXPECT_TRUE(NetNotifyFlag);
    // The log hook is global, so it is taken out again; otherwise later tests would go on filling
    // s_logged.
    CoreServices::SetLog(nullptr);
}

TEST_F(HlkCommonTest, PlacedEntitiesAndTheirPositionSamples)
{
    // Builds message 34. The action at byte 29 chooses what happens: 0 creates, 2 changes and 1
    // removes. The state begins at byte 33 and runs to the end, 83 - 33 = 50 bytes, which is the
    // length expected below.
    auto entity = [](int32_t action, uint64_t id, float x) {
        std::vector<uint8_t> m = Msg(34, 83);
        Put32(m, 1, 3);
        Put64(m, 5, id);
        Put32(m, 13, 0xC0FFEEu);
        PutF(m, 17, x);
        PutF(m, 21, 90.0f);
        Put32(m, 25, 2);
        Put32(m, 29, static_cast<uint32_t>(action));
        m[33] = 0x5A;
        return m;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Send(entity(0, 0x61, 30.0f));
    Send(entity(2, 0x61, 45.0f));
    // The removal is accepted with a point that is not a number, because it needs only the id. The
    // same point refuses a creation or a change.
    Send(entity(1, 0x61, nan));
    // A point that is not a number (for a creation or a change), an id of 0 and an unknown action
    // are nothing.
    Send(entity(0, 0x62, nan));
    Send(entity(2, 0x62, nan));
    Send(entity(0, 0, 30.0f));
    Send(entity(3, 0x61, 30.0f));
    // The change passes on the id, the point and the state only; its other fields are zero
    // although the message carried the same values as the creation.
    EXPECT_EQ(m_world.itemSpawns, (std::vector<FixtureWorld::ItemSpawn>{{0xC0FFEE, 3, 0x61, 30.0f, 90.0f, 2, 0x5A, 50},
                                                                        {0, 0, 0x61, 45.0f, 90.0f, 0, 0x5A, 50}}));
    EXPECT_EQ(m_world.itemRemovals, (std::vector<uint64_t>{0x61}));

    std::vector<uint8_t> sample = Msg(35, 21);
    Put64(sample, 1, 0x61);
    Send(sample);
    Put64(sample, 1, 0);
    Send(sample);
    EXPECT_EQ(m_world.samples, (std::vector<std::pair<uint64_t, uint32_t>>{{0x61, 21}}));
}

TEST_F(HlkCommonTest, ShortPacketsOfTheNewMessagesAreDropped)
{
    MakeObjectsOnCreation();
    // Whoever calls the dispatcher without the receive loop's length check: one byte short of each.
    for (auto [id, length] : {std::pair{23, 20}, std::pair{25, 96}, std::pair{31, 129}, std::pair{34, 83},
                              std::pair{35, 21}, std::pair{43, 54}})
    {
        std::vector<uint8_t> m = Msg(static_cast<uint8_t>(id), static_cast<size_t>(length - 1));
        // These two also get an id and their creation bytes: byte 9 is the dwarf's appear flag and
        // the first letter of the creature's name, and byte 39 is the creature's create flag.
        // Without the length check they could therefore make an object.
        if (id == 31 || id == 43)
        {
            Put64(m, 1, 0x77);
            m[9] = 1;
            m[39 < m.size() ? 39 : 9] = 1;
        }
        Send(m);
    }
    EXPECT_TRUE(m_world.placements.empty());
    EXPECT_TRUE(m_world.droppedStates.empty());
    EXPECT_TRUE(m_world.dwarfSpawns.empty());
    EXPECT_TRUE(m_world.itemSpawns.empty());
    EXPECT_TRUE(m_world.samples.empty());
    EXPECT_TRUE(m_world.creatureSpawns.empty());
}

TEST_F(HlkCommonTest, AParameterOfAnAttackableObjectReachesItsList)
{
    ParamObject object(0x3300);
    const uint32_t age = HashName("NET_PARAM_AGE");
    auto param = [age](uint64_t owner, int32_t kind, uint32_t name, int32_t value) {
        NetParamMessage message;
        message.owner = owner;
        message.paramId = name;
        message.ownerKind = kind;
        message.value = NetParamValue{NetParamValue::kInt, value, 0};
        NetMessages::Buffer built = message.Build();
        (void)age;
        // The bytes are copied out because the built buffer is local to this function.
        return std::vector<uint8_t>(built.data(), built.data() + built.size);
    };
    // Goes through the dispatcher, which finds the object by the owner's id. The refusals below
    // call the object directly, as the dispatcher would not bring it a message for 0x3301.
    Send(param(0x3300, NetParamMessage::kOwnerAttackable, age, 12));
    EXPECT_EQ(object.GetIntParam(age, -1), 12);
    // A name the game never sends and another object's id are refused by the object itself.
    EXPECT_FALSE(object.HandleNetMessage(param(0x3300, 0, 0x1234567u, 5).data(), 35));
    EXPECT_FALSE(object.HandleNetMessage(param(0x3301, 0, age, 5).data(), 35));
    // A float that is not a number is refused by the message's reader.
    std::vector<uint8_t> bad = param(0x3300, 0, age, 5);
    // Byte 14 set to 3 makes the reader take the value at 15 as a float; the message was built
    // with an integer.
    bad[14] = 3;
    PutF(bad, 15, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(object.HandleNetMessage(bad.data(), bad.size()));
    // Still the 12 from the first message: none of the refused ones, each carrying another value,
    // changed the list.
    EXPECT_EQ(object.GetIntParam(age, -1), 12);
}
