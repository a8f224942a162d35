// Rail segments (joins, splits, ends, duplicate adds, rows apart, the railway achievement), the
// rail block kind, calling trolleys and the trolleys' and switches' runs and records.
#include "Source/Game/buildings/Rail.h"
#include "Source/Game/buildings/RailManager.h"
#include "Source/Game/buildings/TrolleyEntity.h"
#include "Source/Game/buildings/TrolleySwitchEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlocksManager.h"
#include "Tarnex/libs/store/StoreClient.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
using roomtest::RoomTest;
using testsupport::Bytes;

// Lays rails, trolleys and switches in a small painted world and checks how the rail manager joins
// them into segments and how trolleys run along them. A rail joins its segment when it is
// constructed and leaves when its last reference goes, so the tests build track just by filling
// and erasing the rails map. The manager is a singleton shared by the tests and is cleared on both
// sides of each one. Paint has to come first in a test: it creates the world and sets the offset
// that turns table columns into world columns.
class RailsTest : public RoomTest
{
protected:
    void SetUp() override
    {
        RoomTest::SetUp();
        RailManager::Instance()->Clear();
    }
    void TearDown() override
    {
        // The rails go first, because releasing one takes its cell out of the manager's segments.
        // The world they were laid in is torn down last.
        rails.clear();
        RailManager::Instance()->Clear();
        RoomTest::TearDown();
    }
    // Lays rails in row 0 of the table at the columns marked 'r' (left to right).
    void Lay(const std::string& row, int32_t y = 0)
    {
        for (int32_t x = 0; x < static_cast<int32_t>(row.size()); ++x)
            if (row[static_cast<size_t>(x)] == 'r')
                LayAt(x, y);
    }
    // The new rail registers itself before the map drops an older one at the same key. A lasting
    // duplicate therefore has to be held outside the map.
    void LayAt(int32_t x, int32_t y) { rails[{x, y}] = Ref<BlockInstance>(new Rail(At(x, y), 0)); }
    // The map holds the sole reference, so erasing it destroys the rail and shortens, splits or
    // removes its segment. A cell without a map entry is left as it is.
    void Lift(int32_t x, int32_t y) { rails.erase({x, y}); }
    // The segments of the table row as "first-last" texts in table columns, in vector order.
    std::vector<std::string> Segments(int32_t y = 0) const
    {
        std::vector<std::string> out;
        // Segments store world columns. With the margin of 2, a run over world columns 2 to 6 is
        // listed as "0-4".
        for (const Ref<Rails>& s : RailManager::Instance()->GetSegments())
            if (s->GetRow() == At(0, y).y)
                out.push_back(std::to_string(s->GetFirst() - offset) + "-" + std::to_string(s->GetLast() - offset));
        return out;
    }
    Ref<Item> MakeItem(const char* properties)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        // The entities are handed a bare item pointer, so this list keeps the item referenced
        // through the whole test, TearDown included.
        items.push_back(item);
        return item;
    }
    TrolleyEntity* PlaceTrolley(int32_t x, const char* properties = "trolley")
    {
        Ref<Item> item = MakeItem(properties);
        Ref<TrolleyEntity> trolley(new TrolleyEntity());
        trolley->SetItem(item.Get());
        // The local reference ends on return, so the pointer given to the caller relies on the
        // world holding the entity.
        world.CreateItemEntity(item.Get(), At(x, 0), trolley.Get(), -1);
        return trolley.Get();
    }
    TrolleySwitchEntity* PlaceSwitch(int32_t x)
    {
        Ref<Item> item = MakeItem("trolley_switch");
        Ref<TrolleySwitchEntity> turnout(new TrolleySwitchEntity());
        turnout->SetItem(item.Get());
        world.CreateItemEntity(item.Get(), At(x, 0), turnout.Get(), -1);
        return turnout.Get();
    }
    vec2i Cell(int32_t x, int32_t y = 0) const { return vec2i(At(x, y).x, At(x, y).y); }
    // The 60 is the cell size in world units and has to match the world's. Column 7 is world
    // column 9, so its centre is 9.5 x 60 = 570.
    float CentreX(int32_t x) const { return (static_cast<float>(At(x, 0).x) + 0.5f) * 60.0f; }

    std::map<std::pair<int32_t, int32_t>, Ref<BlockInstance>> rails;
    std::vector<Ref<Item>> items;
};

TEST_F(RailsTest, RailsJoinSplitAndShortenWithinTheirRow)
{
    Paint({"..........", ".........."});
    Lay("rr.rr");
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-1", "3-4"}));
    LayAt(2, 0);
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-4"})) << "a rail between two segments joins them";
    Lift(2, 0);
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-1", "3-4"})) << "the middle rail of five splits it";
    Lift(4, 0);
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-1", "3-3"})) << "an end rail shortens it";
    Lift(3, 0);
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-1"})) << "an emptied segment goes";
    // Rails of the next row touch vertically and diagonally but never join.
    LayAt(2, 1);
    // Laid to the left of the rail at column 2, so this segment grows at its front end.
    LayAt(1, 1);
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-1"}));
    EXPECT_EQ(Segments(1), (std::vector<std::string>{"1-2"}));
    // A duplicate add at a covered cell makes a separate one-cell segment.
    Ref<BlockInstance> duplicate(new Rail(At(0, 0), 0));
    EXPECT_EQ(Segments(), (std::vector<std::string>{"0-1", "0-0"}));
    EXPECT_TRUE(RailManager::Instance()->HasRail(Cell(1)));
    // Row 1 does have a rail at column 2, so this also shows that the lookup compares rows.
    EXPECT_FALSE(RailManager::Instance()->HasRail(Cell(2)));
}

TEST_F(RailsTest, TheRailwayAchievementNeedsARunOf101Cells)
{
    Paint({std::string(120, '.')});
    Store::Init();
    // An achievement already set in the store would make the first check below fail, so it is
    // cleared before the rails are laid.
    Store::ClearAchievement("ACH_RAILWAYMAN");
    StoreAchievements::Init(nullptr);
    Store::RunCallbacks(); // the user's statistics arrive
    for (int32_t x = 0; x < 100; ++x)
        LayAt(x, 0);
    EXPECT_FALSE(StoreAchievements::IsAchieved("ACH_RAILWAYMAN")) << "100 cells";
    LayAt(100, 0);
    EXPECT_TRUE(StoreAchievements::IsAchieved("ACH_RAILWAYMAN")) << "101 cells";
    // Cleared while the store still runs, so that the unlocked state does not reach later tests.
    Store::ClearAchievement("ACH_RAILWAYMAN");
    StoreAchievements::Shutdown();
    Store::Shutdown();
}

TEST_F(RailsTest, TheBlocksManagerMakesARailForARailBlock)
{
    // The set-up loaded a block table without a rail, so the table is given again with one added
    // and loaded anew.
    Blocks(std::string(roomtest::kRoomBlocks) + R"(<block name="rail" through="true" properties="rail"/>)");
    LoadResourcesAndBlocks();
    Paint({"...."});
    // The constructor installs the object as the singleton, which is why the pointer is not kept.
    // ReleaseInstance at the end frees it.
    new BlocksManager();
    const BlockType& type = Block("rail");
    Ref<BlockInstance> instance = BlocksManager::Instance()->CreateInstance(&type, At(1, 0));
    ASSERT_NE(dynamic_cast<Rail*>(instance.Get()), nullptr);
    EXPECT_TRUE(RailManager::Instance()->HasRail(Cell(1)));
    // This was the last reference, so the rail is destroyed here and its cell leaves the manager.
    instance = nullptr;
    EXPECT_FALSE(RailManager::Instance()->HasRail(Cell(1)));
    BlocksManager::ReleaseInstance();
}

TEST_F(RailsTest, SegmentsListTheirTrolleysAndSwitchesAndARemovedRailTakesItsTrolley)
{
    Paint({"........"});
    // Both entities stand there before any rail does, so it is the laying of the rails that has to
    // bind them to the segment.
    TrolleyEntity* trolley = PlaceTrolley(2);
    TrolleySwitchEntity* turnout = PlaceSwitch(4);
    Lay("rrrrrr");
    Rails* segment = RailManager::Instance()->Find(Cell(0));
    ASSERT_NE(segment, nullptr);
    ASSERT_EQ(segment->GetTrolleys().size(), 1u);
    EXPECT_EQ(trolley->GetSegment(), segment);
    EXPECT_EQ(turnout->GetSegment(), segment);
    EXPECT_EQ(RailManager::Instance()->TrolleyAt(Cell(2)), trolley);
    EXPECT_EQ(RailManager::Instance()->TrolleyAt(Cell(3)), nullptr);
    // The rail under the trolley goes: so does the trolley; the segment splits around it.
    Lift(2, 0);
    // Removal is a mark and not an immediate delete, so the trolley can still be read here.
    EXPECT_TRUE(trolley->IsRemoveMarked());
    EXPECT_EQ(trolley->GetSegment(), nullptr);
    EXPECT_EQ(RailManager::Instance()->TrolleyAt(Cell(2)), nullptr);
    // The segment is looked up again because the split leaves 0-1 and 3-5, and the pointer found
    // earlier may no longer be the one for column 4.
    EXPECT_EQ(turnout->GetSegment(), RailManager::Instance()->Find(Cell(4)));
    EXPECT_FALSE(turnout->IsRemoveMarked());
}

TEST_F(RailsTest, CallingSendsTheNearestFreeTrolleyAndTurnsTheSwitches)
{
    Paint({"..........."});
    TrolleyEntity* left = PlaceTrolley(1);
    TrolleyEntity* right = PlaceTrolley(8);
    TrolleySwitchEntity* turnout = PlaceSwitch(5);
    Lay("rrrrrrrrrr");
    RailManager* manager = RailManager::Instance();
    // The trolleys are 5 and 2 cells away from column 6, so the one at column 8 is sent, to the
    // left.
    EXPECT_EQ(manager->CallTrolley(Cell(6)), right);
    EXPECT_EQ(right->GetMoveDirection(), TrolleyEntity::kLeft);
    EXPECT_FLOAT_EQ(right->GetSpeedFactor(), 1.5f);
    // The switch at column 5 lies outside the run from 8 to 6 and turns all the same: a call turns
    // the segment's switch to the trolley's direction.
    EXPECT_EQ(turnout->GetDirection(), TrolleySwitchEntity::kLeft);
    EXPECT_EQ(manager->CallTrolley(Cell(9)), left) << "the right one is busy";
    EXPECT_EQ(turnout->GetDirection(), TrolleySwitchEntity::kRight);
    turnout->SetDirection(TrolleySwitchEntity::kNone);
    EXPECT_EQ(manager->CallTrolley(Cell(0)), nullptr) << "every trolley is busy";
    // A call that finds no trolley leaves the switch as it was.
    EXPECT_EQ(turnout->GetDirection(), TrolleySwitchEntity::kNone);
    EXPECT_EQ(manager->CallTrolley(Cell(0, 1)), nullptr) << "no rails";
}

TEST_F(RailsTest, ATrolleyWaitsRollsCappedAndStopsBeforeAnotherOne)
{
    Paint({"..........."});
    TrolleyEntity* first = PlaceTrolley(0);
    TrolleyEntity* second = PlaceTrolley(1);
    Lay("rrrrrrrrrr");
    ASSERT_FLOAT_EQ(first->GetSpeed(), 200.0f);
    first->Update(0.0f);
    second->Update(0.0f);
    // Both sent to column 8: the one that comes second stops on column 7.
    second->MoveTo(Cell(8), 1.5f);
    // The factor of 1.0 makes this trolley slower than the other, so it reaches the column later.
    first->MoveTo(Cell(8), 1.0f);
    EXPECT_TRUE(first->IsBusy());
    // Half a cell at most per frame: 200 x 1.5 x 0.15 would be 45.
    const float before = second->GetX();
    second->Update(0.15f);
    EXPECT_FLOAT_EQ(second->GetX() - before, 30.0f);
    // While the other one still rolls, its destination already counts as taken.
    first->Update(0.15f);
    EXPECT_EQ(first->GetStopPoint().x, static_cast<int32_t>(CentreX(7)));
    // The frame limit keeps a trolley that never stops from hanging the test. At 200 x 0.1 = 20
    // units a frame, the slower one needs about 20 frames for its remaining 390 units.
    for (int frame = 0; frame < 200 && (first->IsMoving() || second->IsMoving()); ++frame)
    {
        second->Update(0.1f);
        first->Update(0.1f);
    }
    EXPECT_EQ(second->GetCellPos(), Cell(8));
    EXPECT_EQ(first->GetCellPos(), Cell(7)) << "the nearest free cell before the target";
    EXPECT_FLOAT_EQ(first->GetX(), CentreX(7));
    // Stopping sets the delay that the next run has to wait out.
    EXPECT_FLOAT_EQ(first->GetStartDelay(), 0.5f);
    first->Update(0.1f);
    EXPECT_FALSE(first->IsBusy()) << "the update after the stop frees it";

    // Sent on again, it waits half a second before it rolls.
    first->MoveTo(Cell(3), 1.0f);
    first->Update(0.3f);
    EXPECT_FLOAT_EQ(first->GetX(), CentreX(7));
    // The two updates add up to 0.6 seconds, past the delay of 0.5, so the trolley now rolls left.
    first->Update(0.3f);
    EXPECT_LT(first->GetX(), CentreX(7));
}

TEST_F(RailsTest, ATrolleyWhoseRemovalIsOrderedStopsAndIsNeverCalled)
{
    Paint({"......"});
    TrolleyEntity* trolley = PlaceTrolley(4);
    Lay("rrrrr");
    trolley->MoveTo(Cell(0), 1.0f);
    trolley->SetRemovalOrdered(true);
    trolley->Update(0.1f);
    EXPECT_FALSE(trolley->IsMoving());
    EXPECT_TRUE(trolley->IsBusy());
    trolley->Update(0.1f);
    // An ordinary stop would have freed the trolley by this second update. With its removal
    // ordered it stays busy, and that keeps calls from choosing it.
    EXPECT_TRUE(trolley->IsBusy());
    EXPECT_EQ(RailManager::Instance()->CallTrolley(Cell(0)), nullptr);
}

TEST_F(RailsTest, TheTrolleyRecordRestoresAMovingTrolley)
{
    Paint({"........"});
    TrolleyEntity* trolley = PlaceTrolley(1);
    Lay("rrrrrrr");
    trolley->MoveTo(Cell(5), 1.0f);
    // Set after MoveTo, to a value that differs from the usual 0.5, so that the record shows the
    // delay itself was saved.
    trolley->SetStartDelay(0.25f);
    testsupport::MemoryByteStream first;
    trolley->SaveState(first);
    ASSERT_GE(first.Bytes().size(), 29u);
    // The checked part is one byte for busy and seven four-byte values, 1 + 7 x 4 = 29 bytes. It
    // holds the target in world cells, then the direction, where 2 is right. Bytes after these are
    // covered by the save, load and save comparison below.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 29),
              Bytes().U8(1).I32(Cell(5).x).I32(Cell(5).y).I32(2).I32(0).I32(0).F32(0.25f).I32(0x7FFFFFFF).v);

    Ref<Item> item = MakeItem("trolley");
    Ref<TrolleyEntity> loaded(new TrolleyEntity());
    loaded->SetItem(item.Get());
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_TRUE(loaded->IsBusy());
    EXPECT_EQ(loaded->GetTarget(), Cell(5));
    EXPECT_EQ(loaded->GetMoveDirection(), TrolleyEntity::kRight);
    EXPECT_FLOAT_EQ(loaded->GetStartDelay(), 0.25f);
    testsupport::MemoryByteStream second;
    loaded->SaveState(second);
    EXPECT_EQ(second.Bytes(), first.Bytes());
    // Placed again on its rails, it goes on once its saved delay has run out.
    trolley->Vanish();
    world.CreateItemEntity(item.Get(), At(1, 0), loaded.Get(), -1);
    const float x = loaded->GetX();
    // 0.2 seconds is still short of the saved 0.25. The next 0.1 brings the sum to 0.3 and the
    // trolley moves.
    loaded->Update(0.2f);
    EXPECT_FLOAT_EQ(loaded->GetX(), x);
    loaded->Update(0.1f);
    EXPECT_GT(loaded->GetX(), x);

    // A record cut short before the delay is refused; the marker is not checked.
    testsupport::MemoryByteStream cut(Bytes().U8(1).I32(3).I32(4).I32(2).I32(0).I32(0).v);
    // These are 1 + 5 x 4 = 21 bytes, so the read of the delay runs out of data.
    EXPECT_FALSE(Ref<TrolleyEntity>(new TrolleyEntity())->LoadState(cut));
}

TEST_F(RailsTest, TheSwitchRecordAndPicture)
{
    Paint({"...."});
    TrolleySwitchEntity* turnout = PlaceSwitch(1);
    turnout->SetDirection(TrolleySwitchEntity::kRight);
    testsupport::MemoryByteStream first;
    turnout->SaveState(first);
    // The switch's own part is eight bytes, the direction (2 is right) and the marker.
    EXPECT_EQ(std::vector<uint8_t>(first.Bytes().begin(), first.Bytes().begin() + 8), Bytes().I32(2).I32(0x7FFFFFFF).v);
    Ref<TrolleySwitchEntity> loaded(new TrolleySwitchEntity());
    first.Rewind();
    ASSERT_TRUE(loaded->LoadState(first));
    EXPECT_EQ(loaded->GetDirection(), TrolleySwitchEntity::kRight);
    testsupport::MemoryByteStream empty;
    EXPECT_FALSE(Ref<TrolleySwitchEntity>(new TrolleySwitchEntity())->LoadState(empty));
    // A crash takes the switch off its segment.
    Lay("rrr");
    ASSERT_NE(turnout->GetSegment(), nullptr);
    EXPECT_TRUE(turnout->OnCrash());
    EXPECT_EQ(turnout->GetSegment(), nullptr);
}

TEST_F(RailsTest, ReceivedParametersOfTheWrongKindAreIgnored)
{
    Paint({"...."});
    TrolleyEntity* trolley = PlaceTrolley(1);
    const vec2i target = trolley->GetTarget();
    // The target takes a pair of integers, so a single integer must leave it untouched.
    trolley->ReceiveParam(HashName("TrolleyEntityGoto"), NetParamValue{NetParamValue::kInt, 3, 0});
    EXPECT_EQ(trolley->GetTarget(), target);
    trolley->ReceiveParam(HashName("TrolleyEntityGoto"), NetParamValue{NetParamValue::kIntPair, 3, 4});
    // The pair is taken as a world cell, without the table offset, and is accepted although no
    // rails are laid.
    EXPECT_EQ(trolley->GetTarget(), vec2i(3, 4));
    // The float 2.0 is not converted to direction 2. The same number sent as an integer below does
    // set the trolley to the right.
    trolley->ReceiveParam(HashName("TrolleyEntityState"), NetParamValue::Float(2.0f));
    EXPECT_EQ(trolley->GetMoveDirection(), TrolleyEntity::kStopped);
    trolley->ReceiveParam(HashName("TrolleyEntityState"), NetParamValue{NetParamValue::kInt, 2, 0});
    EXPECT_EQ(trolley->GetMoveDirection(), TrolleyEntity::kRight);
}
} // namespace
