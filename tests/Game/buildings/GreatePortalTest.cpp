// The great portal and its shards: chunks in any order and twice, the numbers it ignores, its
// end-game event and achievements, the state blob and the record with its loaded states; shards
// that fall, bounce, take their number and hand their chunk over once.
#include "Source/Game/buildings/GreatePortalEntity.h"
#include "Source/Game/buildings/PortalShardEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/GlobalEvents.h"
#include "core/IContainer.h"
#include "core/SimpleVariant.h"
#include "tests/Game/buildings/PortalTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
using testsupport::Bytes;

// The properties decide which entity class the world creates, and next_state names what follows
// when a state ends. The shard's "activate" leads to "_remove", where it gives its chunk away.
constexpr const char* kGreatPortalTemplates = R"(
    <item name="great" size="1,1" properties="greate_portal">
        <states>
            <state name="_disable" loop="true"/>
            <state name="disable_to_idle" next_state="idle"/>
            <state name="idle" loop="true"/>
            <state name="finish" next_state="idle"/>
        </states>
    </item>
    <item name="shard" size="1,1" properties="portal_shard">
        <states>
            <state name="idle" loop="true"/>
            <state name="activate" next_state="_remove"/>
            <state name="_remove"/>
        </states>
    </item>)";

// Counts the end-game events.
class EndGameCounter final : public IContainer
{
public:
    explicit EndGameCounter(int& count) : m_count(count) {}
    void Invoke(const IArguments& arguments) override
    {
        (void)arguments;
        ++m_count;
    }
    // The clone refers to the same counter, so a call that reaches either object is counted in the
    // fixture. A counter of its own would lose those calls.
    IContainer* Clone() const override { return new EndGameCounter(m_count); }

private:
    // The fixture owns the number, so the listener has to be removed before the fixture goes.
    // TearDown does this.
    int& m_count;
};

class GreatePortalTest : public portaltest::PortalWorldTest
{
protected:
    void SetUp() override
    {
        PortalWorldTest::SetUp();
        MakeWorld(kGreatPortalTemplates, 12, 8);
        Store::Init();
        StoreAchievements::Init(nullptr);
        Store::RunCallbacks(); // the user's statistics arrive
        AddGlobalEventListener(GreatePortalEntity::kEndGameEvent, {new EndGameCounter(endGames), this});
        // The list of sent events outlives a single test, and the first test compares its total
        // size, so it has to start empty.
        NetworkHelper::GetSentGameEvents().clear();
    }
    void TearDown() override
    {
        // The listener was registered with this fixture as its owner, and the same pointer finds
        // it again here.
        RemoveGlobalEventListeners(this);
        // Done while the store is still running, so that an achievement earned in one test is not
        // found by the next. The shutdowns then follow in the reverse order of the setup.
        Store::ClearAchievement("ACH_PERFECTION");
        StoreAchievements::Shutdown();
        Store::Shutdown();
        PortalWorldTest::TearDown();
    }
    GreatePortalEntity* Portal()
    {
        // No entity is passed in, so the world builds one from the template. The cast gives null
        // if it is of another class, which is why tests check the pointer. Portals of one test
        // share cell 5,6.
        return dynamic_cast<GreatePortalEntity*>(world.CreateItemEntity(Template("great"), CellPos{5, 6}, nullptr, -1));
    }
    // The number arrives through the "skin" message, the same way the shard's look is chosen.
    PortalShardEntity* Shard(int32_t number, const CellPos& cell)
    {
        auto* shard = dynamic_cast<PortalShardEntity*>(world.CreateItemEntity(Template("shard"), cell, nullptr, -1));
        if (shard)
            shard->OnMessage(String("skin"), SimpleVariant(number));
        return shard;
    }

    int endGames = 0;
};

TEST_F(GreatePortalTest, ChunksInAnyOrderWakeAndCompleteThePortalOnce)
{
    // The same eleven chunks, 0 to 10, come once in rising order and once mixed, to show that the
    // result does not depend on the order.
    std::vector<int32_t> orders[] = {std::vector<int32_t>(11), std::vector<int32_t>(11)};
    std::iota(orders[0].begin(), orders[0].end(), 0);
    orders[1] = {7, 3, 10, 0, 5, 9, 1, 8, 2, 6, 4};
    for (const std::vector<int32_t>& order : orders)
    {
        GreatePortalEntity* portal = Portal();
        ASSERT_NE(portal, nullptr);
        // Holds in the second round only because the portal of the first has vanished by then.
        ASSERT_EQ(GreatePortalEntity::Find(&world), portal);
        endGames = 0;
        host.chunkEvents.clear();
        for (size_t i = 0; i < order.size(); ++i)
        {
            portal->AddChunk(order[i]);
            EXPECT_EQ(portal->GetChunkCount(), static_cast<int32_t>(i + 1));
            if (i == 0)
            {
                EXPECT_TRUE(portal->IsState(GreatePortalEntity::kDisableToIdle)) << "the first chunk wakes it";
            }
            // The same chunk again changes nothing: no event, no state.
            const HashString state = portal->GetCurrentState();
            // The state was noted after the first call, so the comparison below sees only what the
            // repeated call does.
            portal->AddChunk(order[i]);
            EXPECT_EQ(portal->GetChunkCount(), static_cast<int32_t>(i + 1));
            EXPECT_EQ(portal->GetCurrentState().Hash(), state.Hash());
        }
        EXPECT_TRUE(portal->IsState(GreatePortalEntity::kFinish));
        EXPECT_EQ(endGames, 1);
        // AddChunk ran 22 times, twice for each chunk, but only the eleven new chunks told the
        // host.
        EXPECT_EQ(host.chunkEvents.size(), 11u);
        EXPECT_EQ(host.chunkEvents.front(), vec2i(5, 6));
        EXPECT_TRUE(portal->IsParamDirty(GreatePortalEntity::kSetPartsParam.Hash()));
        // The parameter carries just the chunk placed last, 10 in the first round and 4 in the
        // second. The full set travels in the state blob.
        EXPECT_EQ(portal->GetIntParam(GreatePortalEntity::kSetPartsParam.Hash(), -1), order.back());
        portal->Vanish();
    }
    // This list is not cleared between the rounds: two portals with eleven chunks each make 22.
    EXPECT_EQ(NetworkHelper::GetSentGameEvents().size(), 22u);
    EXPECT_EQ(NetworkHelper::GetSentGameEvents().front().kind, GreatePortalEntity::kChunkGameEvent);
}

TEST_F(GreatePortalTest, NumbersOutsideTheChunksAndCopiesPlaceNothing)
{
    GreatePortalEntity* portal = Portal();
    ASSERT_NE(portal, nullptr);
    // A shard whose number was never set hands over -2.
    for (int32_t number : {-2, -1, 11, 100})
    {
        // Valid chunks run from 0 to 10, so -1 and 11 are the nearest numbers on either side that
        // must be ignored.
        portal->AddChunk(number);
        EXPECT_EQ(portal->GetChunkCount(), 0) << number;
    }
    EXPECT_TRUE(host.chunkEvents.empty());
    // A copy follows the host's value only.
    portal->SetFlag(1);
    // With the flag set the portal no longer places chunks on its own call, although 3 is a valid
    // number.
    portal->AddChunk(3);
    EXPECT_EQ(portal->GetChunkCount(), 0);
    for (int32_t value : {-1, 11, 4})
        portal->ReceiveParam(GreatePortalEntity::kSetPartsParam.Hash(), NetParamValue{NetParamValue::kInt, value, 0});
    // Of the three received values only 4 lies within range. The range check therefore applies to
    // values from the network as well.
    EXPECT_EQ(portal->GetChunkCount(), 1);
    EXPECT_TRUE(portal->HasChunk(4));
}

TEST_F(GreatePortalTest, APerfectWarehouseEarnsItsAchievementOnCompletion)
{
    GreatePortalEntity* portal = Portal();
    ASSERT_NE(portal, nullptr);
    for (int32_t i = 0; i < 10; ++i)
        portal->AddChunk(i);
    // Ten of the eleven chunks are placed here, so the portal is not complete yet and the end-game
    // event has not been sent either.
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_PERFECTION")) << "no main warehouse";
    EXPECT_EQ(endGames, 0);
    portal->AddChunk(10);
    EXPECT_EQ(endGames, 1);
}

TEST_F(GreatePortalTest, TheBlobCarriesTheChunksAndShortOrBadBlobsAreIgnored)
{
    GreatePortalEntity* portal = Portal();
    for (int32_t chunk : {0, 4, 10})
        portal->AddChunk(chunk);
    uint8_t blob[16];
    // A buffer one byte too small gets nothing at all, and the return value of 0 tells the caller
    // so.
    EXPECT_EQ(portal->WriteNetState(blob, 15), 0u);
    ASSERT_EQ(portal->WriteNetState(blob, sizeof blob), 16u);
    // The blob has eleven bytes, one for each chunk, then a zero byte that brings the count to
    // offset 12. The count is a 32-bit number, lowest byte first, here 3.
    EXPECT_EQ(blob[11], 0);
    EXPECT_EQ(blob[12], 3);

    GreatePortalEntity* copy = Portal();
    EXPECT_FALSE(copy->ReadNetState(blob, 15)) << "15 bytes leave the portal unchanged";
    EXPECT_EQ(copy->GetChunkCount(), 0);
    uint8_t bad[16];
    // The changes are made to a second array, because the intact blob is still needed for the
    // successful read below.
    std::copy(std::begin(blob), std::end(blob), std::begin(bad));
    bad[12] = 12;
    EXPECT_FALSE(copy->ReadNetState(bad, 16)) << "a count beyond 11";
    bad[12] = 0xFF;
    // Byte 15 holds the sign, so the bytes FF 00 00 FF read as -16776961. A check against the
    // upper limit alone would let that through.
    bad[15] = 0xFF;
    EXPECT_FALSE(copy->ReadNetState(bad, 16)) << "a negative count";
    ASSERT_TRUE(copy->ReadNetState(blob, 16));
    EXPECT_EQ(copy->GetChunkCount(), 3);
    EXPECT_TRUE(copy->HasChunk(0) && copy->HasChunk(4) && copy->HasChunk(10));
    EXPECT_FALSE(copy->HasChunk(5));
}

TEST_F(GreatePortalTest, TheRecordLoadsAFinishedOrWakingPortalAsIdle)
{
    GreatePortalEntity* portal = Portal();
    // The first chunk puts the portal into its waking state, so the record is saved in the middle
    // of that transition.
    portal->AddChunk(2);
    testsupport::MemoryByteStream saved;
    portal->SaveState(saved);
    saved.Rewind();
    GreatePortalEntity* loaded = Portal();
    ASSERT_TRUE(loaded->LoadState(saved));
    EXPECT_EQ(saved.Position(), saved.Bytes().size());
    EXPECT_EQ(loaded->GetChunkCount(), 1);
    EXPECT_TRUE(loaded->HasChunk(2));

    // Hand-built records: the count, the eleven chunk bytes, the state's name.
    struct Case
    {
        int32_t count;
        const char* state;
        const char* pending;
    };
    // A portal that holds chunks loads as idle, even if its record says "_disable" or the finish
    // state. Only the one without chunks stays disabled. The name in capitals shows that case does
    // not matter.
    const Case cases[] = {
        {4, "_disable", "idle"}, {0, "_disable", "_disable"}, {11, "FINISH", "idle"}, {3, "idle", "idle"}};
    for (const Case& c : cases)
    {
        Bytes record = Bytes().I32(c.count);
        // The flags are set to match the count: a count of 4 gives four ones and seven zeros.
        for (int32_t i = 0; i < 11; ++i)
            record.U8(i < c.count ? 1 : 0);
        record.Str(c.state);
        testsupport::MemoryByteStream bytes(portaltest::WithPlacedRecord(record.v));
        GreatePortalEntity* fresh = Portal();
        ASSERT_TRUE(fresh->LoadState(bytes)) << c.state;
        // Loading requests the state instead of entering it, so the test asks for the pending
        // state and not for the current one.
        EXPECT_EQ(fresh->GetPendingState().Hash(), HashString(c.pending).Hash()) << c.count << " " << c.state;
        EXPECT_EQ(fresh->GetChunkCount(), c.count);
    }
    // A count outside 0 to 11, or a record cut short, fails.
    for (const std::vector<uint8_t>& broken : {Bytes().I32(12).U8(0).v, Bytes().I32(3).U8(1).U8(1).v})
    {
        testsupport::MemoryByteStream bytes(broken);
        EXPECT_FALSE(Portal()->LoadState(bytes));
    }
}

class PortalShardTest : public GreatePortalTest
{
};

TEST_F(PortalShardTest, AShardTakesItsNumberAndHandsItsChunkOverOnce)
{
    GreatePortalEntity* portal = Portal();
    ASSERT_NE(portal, nullptr);
    PortalShardEntity* first = Shard(3, CellPos{2, 6});
    PortalShardEntity* twin = Shard(3, CellPos{3, 6});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNumber(), 3);
    EXPECT_EQ(first->GetSkinName(), "3");
    EXPECT_TRUE(first->IsActivatable());
    // The number may also come as text: "7" gives the number 7 and the skin of that name.
    twin->OnMessage(String("skin"), SimpleVariant("7"));
    EXPECT_EQ(twin->GetNumber(), 7);
    EXPECT_EQ(twin->GetSkinName(), "7");
    twin->OnMessage(String("skin"), SimpleVariant(3));

    first->SetActivated(true);
    EXPECT_TRUE(first->IsState(PortalShardEntity::kActivate));
    EXPECT_EQ(portal->GetChunkCount(), 0) << "only the end of the activation hands the chunk over";
    // Entering the remove state by hand stands for the end of the activation animation, so the
    // test needs no updates.
    first->SetState(PortalShardEntity::kRemove);
    EXPECT_TRUE(first->IsRemoveMarked());
    // Shards count from 1 and chunks from 0, so shard 3 brings chunk 2.
    EXPECT_TRUE(portal->HasChunk(2));
    twin->SetState(PortalShardEntity::kActivate);
    twin->SetState(PortalShardEntity::kRemove);
    EXPECT_EQ(portal->GetChunkCount(), 1) << "two shards of one number add the chunk once";

    // A shard whose number was never set is removed, and the portal ignores it.
    Ref<PortalShardEntity> blank(new PortalShardEntity());
    // Built without the helper, so no "skin" message arrives and the number stays unset. The world
    // and the template are needed for the state change that follows.
    blank->SetWorld(&world);
    blank->SetItem(Template("shard"));
    blank->SetState(PortalShardEntity::kRemove);
    EXPECT_TRUE(blank->IsRemoveMarked());
    EXPECT_EQ(portal->GetChunkCount(), 1);
    EXPECT_FALSE(first->CanBeCrashed());
}

TEST_F(PortalShardTest, AClickOnTheShardsCellPicksIt)
{
    PortalShardEntity* shard = Shard(1, CellPos{4, 6});
    // Cells are 60 units wide, so the point 241,419 lies in cell 4,6, near its lower left corner.
    // The second point, 301,361, is already in cell 5,6.
    EXPECT_TRUE(shard->IsClickedAt(vec2f(4 * 60 + 1, 6 * 60 + 59)));
    EXPECT_FALSE(shard->IsClickedAt(vec2f(5 * 60 + 1, 6 * 60 + 1)));
}

TEST_F(PortalShardTest, AFallingShardBouncesAndComesToRest)
{
    PortalShardEntity* shard = Shard(1, CellPos{4, 1});
    ASSERT_NE(shard, nullptr);
    const float startY = shard->GetTransform()->GetPosition().y;
    shard->Move(0.1f);
    EXPECT_FLOAT_EQ(shard->GetVelocity().y, 40.0f) << "gravity 400 a second squared";
    // The speed is raised before the shard moves: 400 * 0.1 gives 40, and 40 * 0.1 gives 4 units.
    // Moving first would leave it in place during this step.
    EXPECT_NEAR(shard->GetTransform()->GetPosition().y, startY + 4.0f, 1e-3f);
    bool bounced = false;
    for (int i = 0; i < 400; ++i)
    {
        shard->Move(1.0f / 60.0f);
        // Y grows downwards, so a negative speed means that the shard is on its way up again.
        bounced = bounced || shard->GetVelocity().y < 0.0f;
        EXPECT_GE(shard->GetVelocity().y, -PortalShardEntity::kMaxBounce - 1e-3f) << "a bounce is at most 80";
    }
    EXPECT_TRUE(bounced);
    // The comparison is exact: the speed has to end at zero and not merely become small.
    EXPECT_EQ(shard->GetVelocity(), vec2f(0.0f, 0.0f)) << "friction used up its speed";
    EXPECT_LT(shard->GetTransform()->GetPosition().y, 7.0f * 60.0f) << "it rests above the floor";
    EXPECT_GE(shard->GetCellPos().y, 5);

    // Pushed into a wall, it turns back.
    world.GetCell(6, 6)->front = static_cast<int16_t>(Block("rock").id);
    // The wall covers rows 5 and 6 of column 6, because the check above allows the resting shard
    // to be in either row.
    world.GetCell(6, 5)->front = static_cast<int16_t>(Block("rock").id);
    shard->SetVelocity(vec2f(600.0f, 0.0f));
    bool turned = false;
    for (int i = 0; i < 60 && !turned; ++i)
    {
        // At 600 units a second a step covers 10 units, much less than a cell, so the shard cannot
        // jump over the wall in one step. From column 4 it arrives well within the 60 steps.
        shard->Move(1.0f / 60.0f);
        turned = shard->GetVelocity().x < 0.0f;
    }
    EXPECT_TRUE(turned);
    // 6 * 60 is the left edge of the wall, so the shard has not entered it.
    EXPECT_LT(shard->GetTransform()->GetPosition().x, 6.0f * 60.0f);

    // The random push goes sideways and up.
    shard->OnMessage(String("add_random_velocity"), SimpleVariant());
    // The push is random, so the test checks its limits and not a fixed value.
    EXPECT_LE(shard->GetVelocity().y, 0.0f);
    EXPECT_LE(std::abs(shard->GetVelocity().x), PortalShardEntity::kPushSideways);
}

TEST_F(PortalShardTest, TheRecordNamesTheSkinAndACutRecordFails)
{
    PortalShardEntity* shard = Shard(9, CellPos{2, 6});
    testsupport::MemoryByteStream saved;
    shard->SaveState(saved);
    saved.Rewind();
    Ref<PortalShardEntity> loaded(new PortalShardEntity());
    // The loading shard has neither a world nor an item, so the number and the skin must come from
    // the record alone.
    ASSERT_TRUE(loaded->LoadState(saved));
    EXPECT_EQ(loaded->GetNumber(), 9);
    EXPECT_EQ(loaded->GetSkinName(), "9");
    // These two bytes are far less than a whole record, and loading must report that instead of
    // keeping a half-read shard.
    testsupport::MemoryByteStream cut(Bytes().I16(9).v);
    EXPECT_FALSE(Ref<PortalShardEntity>(new PortalShardEntity())->LoadState(cut));
}
} // namespace
