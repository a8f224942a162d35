// The elevator: the shaft's length and what stops it, the platform count and spacing, the
// riders' platforms, the loop's speeding up and slowing down, the peers' phase and the record of
// older files.
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/items/Item.h"
#include "core/FileUtils.h"
#include "core/SaveVersion.h"
#include "tests/Game/buildings/RoomTestSupport.h"
#include "tests/support/LittleEndianBytes.h"
#include "tests/support/MemoryByteStream.h"
#include "tests/support/OldPlacedEntityRecord.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using roomtest::RoomTest;
using testsupport::Bytes;

// Builds elevators over a world that the test paints first as rows of cells, with "." free and "#"
// rock. MakeElevator only sets up and places the entity: the shaft comes from BuildShaft or, while
// it is still empty, from Update, so a test needs one of the two before it asks for platforms.
class ElevatorTest : public RoomTest
{
protected:
    Ref<ElevatorFunicularEntity> MakeElevator(const char* properties, const CellPos& cell)
    {
        Ref<Item> item(new Item());
        item->properties.ParseText(String(properties));
        // The elevator is handed a bare pointer. This list keeps a reference to the item until the
        // fixture goes, which is after the elevators held by the test body are released.
        items.push_back(item);
        Ref<ElevatorFunicularEntity> elevator(new ElevatorFunicularEntity());
        elevator->SetItem(item.Get());
        elevator->SetCellXY(cell.x, cell.y);
        return elevator;
    }
    // Turns a column and row of the painted picture into a world cell, so the tests do not depend
    // on where the picture lies.
    vec2i Cell(int32_t x, int32_t y) const { return vec2i(At(x, y).x, At(x, y).y); }
    std::vector<Ref<Item>> items;
};

// With n cells the length L is n - 1, and the platform counts here fit the whole part of 2L / 5:
// eleven cells give 20 / 5 = 4, four cells give 6 / 5 = 1, and a single cell gives 0.
TEST_F(ElevatorTest, TheShaftReachesDownToWhatStopsIt)
{
    struct Case
    {
        const char* description;
        std::vector<std::string> rows;
        const char* properties;
        size_t cells;
        int32_t platforms;
    };
    // With max_height=5 the shaft ends after four cells although seven are free. The web in row 1
    // counts as a shaft cell, and only the rock further down ends that shaft.
    const Case cases[] = {
        {"eleven cells above rock", {".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "#"}, "elevator", 11, 4},
        {"the first cell below is blocked", {".", "#"}, "elevator", 1, 0},
        {"max_height", {".", ".", ".", ".", ".", ".", ".", "#"}, "elevator,max_height=5", 4, 1},
        {"a web is no obstacle", {".", "~", ".", ".", "#"}, "elevator", 4, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        Paint(c.rows);
        Ref<ElevatorFunicularEntity> elevator = MakeElevator(c.properties, At(0, 0));
        elevator->BuildShaft();
        EXPECT_EQ(elevator->GetShaft().size(), c.cells);
        EXPECT_FLOAT_EQ(elevator->GetShaftLength(), static_cast<float>(c.cells) - 1.0f);
        EXPECT_EQ(elevator->GetPlatformCount(), c.platforms);
        EXPECT_EQ(elevator->IsInShaft(Cell(0, 1)), c.platforms > 0 && c.cells > 1);
    }
}

TEST_F(ElevatorTest, PlatformsRunFiveCellsApartDownOneSideAndUpTheOther)
{
    Paint({".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "#"});
    Ref<ElevatorFunicularEntity> elevator = MakeElevator("elevator", At(0, 0));
    elevator->BuildShaft();
    ASSERT_EQ(elevator->GetPlatformCount(), 4);
    // L = 10, loop 20: platforms at loop positions 0, 5 (down, depths 0 and 5), 10 and 15 (up,
    // depths 10 and 5).
    const float top = static_cast<float>(At(0, 0).y);
    // The second argument picks the side, 1 for down and 0 for up. The result is in pixels at 60 a
    // cell and lies one cell below the platform's depth, so depth 5 gives (top + 5 + 1) * 60.
    EXPECT_FLOAT_EQ(elevator->GetPlatformY(Cell(0, 0), 1), (top + 1.0f) * 60.0f);
    EXPECT_FLOAT_EQ(elevator->GetPlatformY(Cell(0, 5), 1), (top + 6.0f) * 60.0f);
    EXPECT_FLOAT_EQ(elevator->GetPlatformY(Cell(0, 5), 0), (top + 6.0f) * 60.0f);
    // Loop position 10 is the turning point at the bottom, and its platform is found on the side
    // going up.
    EXPECT_FLOAT_EQ(elevator->GetPlatformY(Cell(0, 10), 0), (top + 11.0f) * 60.0f);
    EXPECT_FLOAT_EQ(elevator->GetPlatformY(Cell(0, 2), 1), 0.0f) << "no platform serves row 2";
    // The phase shifts the platforms along the loop: 2.5 puts the first one at depth 2.5, within
    // row 2 on the way down, where the check before found none and got 0.
    elevator->SetPhase(2.5f);
    EXPECT_FLOAT_EQ(elevator->GetPlatformY(Cell(0, 2), 1), (top + 3.5f) * 60.0f);
    // The shaft test and the lookup.
    EXPECT_EQ(ElevatorFunicularEntity::FindAt(Cell(0, 10)), elevator.Get());
    EXPECT_EQ(ElevatorFunicularEntity::FindAt(Cell(0, 11)), nullptr);
    EXPECT_EQ(ElevatorFunicularEntity::FindAt(Cell(1, 3)), nullptr);
    // This is a raw world cell with a negative column, not one of the picture; the lookup must
    // answer null for it too.
    EXPECT_EQ(ElevatorFunicularEntity::FindAt(vec2i(-1, 0)), nullptr);
    EXPECT_EQ(elevator->Query(Cell(0, 10)).code, ElevatorFunicularEntity::kShaftHit);
    EXPECT_EQ(elevator->Query(Cell(0, 11)).code, 0);
    // The top area starts in the row above the shaft and includes a cell one column to the left
    // and two rows up. The shaft's own first cell and the second column to the right are outside
    // it.
    EXPECT_TRUE(elevator->IsInTopArea(Cell(0, -1)));
    EXPECT_TRUE(elevator->IsInTopArea(Cell(-1, -2)));
    EXPECT_FALSE(elevator->IsInTopArea(Cell(0, 0)));
    EXPECT_FALSE(elevator->IsInTopArea(Cell(2, -1)));
}

TEST_F(ElevatorTest, ARiderDrivesTheLoopWhichSlowsDownThreeSecondsLater)
{
    Paint({".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "#"});
    Ref<ElevatorFunicularEntity> elevator = MakeElevator("elevator", At(0, 0));
    elevator->Update(0.0f);
    EXPECT_EQ(elevator->GetShaft().size(), 11u) << "an empty shaft is built on the update";
    const float dt = 0.05f;
    for (int i = 0; i < 100; ++i)
    {
        // The call is repeated before each update because it keeps the loop driven only for a
        // limited time. A hundred steps of 0.05 are five seconds, enough to reach full speed.
        elevator->KeepWorking();
        elevator->Update(dt);
    }
    EXPECT_NEAR(elevator->GetSpeed(), 2.0f, 0.01f) << "\"speed\" absent: 2 cells a second";
    EXPECT_TRUE(elevator->IsMovingLook());
    // The rider leaves: 3 more seconds at speed, then a smooth slow-down.
    float time = 0.0f;
    // Stops just short of the three seconds, so the speed must still be full. The three steps
    // after it add 0.15 and carry the time past the limit, as 2.9 + 0.15 = 3.05.
    while (time < 2.9f)
    {
        elevator->Update(dt);
        time += dt;
    }
    EXPECT_NEAR(elevator->GetSpeed(), 2.0f, 0.01f);
    for (int i = 0; i < 3; ++i)
        elevator->Update(dt);
    EXPECT_FLOAT_EQ(elevator->GetTargetSpeed(), 0.0f);
    EXPECT_LT(elevator->GetSpeed(), 2.0f);
    EXPECT_GT(elevator->GetSpeed(), 1.4f) << "a smooth slow-down";
    while (elevator->GetSpeed() > 0.1f)
    {
        EXPECT_TRUE(elevator->IsMovingLook());
        elevator->Update(dt);
    }
    EXPECT_FALSE(elevator->IsMovingLook()) << "idle once the speed is 0.1 or below";
    EXPECT_GE(elevator->GetPhase(), 0.0f);
    // The phase stays within one loop, which is 2 * 10 = 20 cells for a shaft of eleven cells.
    EXPECT_LT(elevator->GetPhase(), 20.0f);
}

TEST_F(ElevatorTest, APeerCatchesUpWithTheHostsPhase)
{
    Paint({".", ".", ".", ".", ".", ".", ".", ".", ".", ".", ".", "#"});
    Ref<ElevatorFunicularEntity> elevator = MakeElevator("elevator", At(0, 0));
    elevator->BuildShaft();
    elevator->SetPhase(3.0f);
    const uint32_t tape = HashName("NET_PARAM_SYNC_TAPE");
    // The correction is the received phase minus the elevator's own, here 3.5 - 3.0 = 0.5. It is
    // added to the normal 2 cells a second when the next update sets the target speed.
    elevator->ReceiveParam(tape, NetParamValue::Float(3.5f));
    EXPECT_FLOAT_EQ(elevator->GetSpeedCorrection(), 0.5f);
    elevator->KeepWorking();
    elevator->Update(0.1f);
    EXPECT_FLOAT_EQ(elevator->GetTargetSpeed(), 2.5f) << "half a cell a second faster";
    // A gap of 0.05 is too small to correct, and receiving it also clears the earlier 0.5.
    elevator->ReceiveParam(tape, NetParamValue::Float(elevator->GetPhase() + 0.05f));
    EXPECT_FLOAT_EQ(elevator->GetSpeedCorrection(), 0.0f);
    elevator->ReceiveParam(tape, NetParamValue::Float(elevator->GetPhase() - 4.0f));
    EXPECT_FLOAT_EQ(elevator->GetSpeedCorrection(), -1.0f) << "clamped";
    elevator->ReceiveParam(tape, NetParamValue{NetParamValue::kInt, 9, 0});
    EXPECT_FLOAT_EQ(elevator->GetSpeedCorrection(), -1.0f) << "a value of the wrong kind is ignored";
}

TEST_F(ElevatorTest, OlderFilesCarryALiftRecordBeforeThePlacedEntitysRecord)
{
    Paint({".", "#"});
    // The placed entity's record in the form of version 265.
    const Bytes placed = testsupport::OldPlacedEntityRecord();
    // Six words, a count of 1 with one 64-bit value, a count of 2 with two, and a closing zero: 24
    // + 12 + 20 + 4 = 60 bytes that must be consumed before the placed entity's record starts.
    const Bytes lift = Bytes().I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(1).U64(9).I32(2).U64(1).U64(2).I32(0);
    struct Case
    {
        const char* description;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // The failing records end inside the six words, announce 1000 values with only eight bytes
    // left, or give a count of -1. LoadState must report each of them by returning false.
    const Case cases[] = {
        {"the lift record then the entity", Bytes().Append(lift.v).Append(placed.v).v, true},
        {"six words cut short", Bytes().I32(1).I32(2).v, false},
        {"a count beyond the stream", Bytes().I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(1000).U64(1).v, false},
        {"a negative count", Bytes().I32(1).I32(2).I32(3).I32(4).I32(5).I32(6).I32(-1).v, false},
    };
    const FileUtils::LoadVersionScope scope(265);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        // Each case gets a new elevator, so a load that failed halfway leaves nothing behind for
        // the next one.
        Ref<ElevatorFunicularEntity> elevator = MakeElevator("elevator", At(0, 0));
        testsupport::MemoryByteStream stream(c.bytes);
        EXPECT_EQ(elevator->LoadState(stream), c.ok);
        if (c.ok)
        {
            // None of the lift record's numbers is 77, so this identifier shows that reading
            // continued at the right byte after it.
            EXPECT_EQ(elevator->GetIdentifier(), 77u);
        }
    }
}
// The cases fit a test of the current red channel alone against twice the ambient packed with blue
// in the lowest byte. For a blue of 100 the limit is 200, so a red of 199 gives way; for a blue of
// 120 it is 240, and a red of 240 stays.
TEST(ElevatorDrawTest, ADrawingColourBelowTwiceThePackedAmbientBecomesTheAmbientDoubled)
{
    struct Case
    {
        const char* what;
        Color4i current;
        Color3i ambient;
        Color4i expected;
    };
    const Case cases[] = {
        {"a grey ambient: every colour is below twice its packed value", Color4i(255, 255, 255, 255),
         Color3i(64, 64, 64), Color4i(128, 128, 128, 255)},
        {"channels are capped at 255 and alpha is full", Color4i(10, 20, 30, 40), Color3i(200, 100, 0),
         Color4i(255, 200, 0, 255)},
        {"a red channel at twice a dark blue ambient keeps the colour", Color4i(240, 0, 0, 255), Color3i(0, 0, 120),
         Color4i(240, 0, 0, 255)},
        {"a black ambient keeps the colour", Color4i(0, 0, 0, 255), Color3i(0, 0, 0), Color4i(0, 0, 0, 255)},
        {"just below the packed value doubled", Color4i(199, 1, 2, 3), Color3i(0, 0, 100), Color4i(0, 0, 200, 255)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Color4i got = ElevatorFunicularEntity::AmbientDrawColour(c.current, c.ambient);
        EXPECT_EQ(got.r, c.expected.r);
        EXPECT_EQ(got.g, c.expected.g);
        EXPECT_EQ(got.b, c.expected.b);
        EXPECT_EQ(got.a, c.expected.a);
    }
}
} // namespace
