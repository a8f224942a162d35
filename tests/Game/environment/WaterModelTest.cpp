// Block water's model: the sea beyond the land outline, the fifths a cell holds, the deadline, the
// cells water passes or not, the unit conversions and the host's messages as a client applies them.
#include "Source/Game/environment/Water.h"
#include "Source/Game/lua/WorldBinding.h"
#include "Source/Game/world/LevelPrism.h"
#include "tests/Game/environment/WaterGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using watertest::WaterGridTest;

// Asks the water model questions on small painted grids and changes single cells or units, without
// running a flow step. Questions go mainly through static calls on the world, changes through the
// world's simulation object, which also lists transitions for the drawing and units to examine or
// queue. Cell rows count down from the top, but units count fifths up from the bottom: in a grid
// of 3 rows, row 1 holds units 5 to 9. The low five bits of a cell's water byte are its fifths,
// the lowest bit at the bottom.
class WaterModelTest : public WaterGridTest
{
protected:
    // A 12 x 20 world (horizon row 10) whose land spans columns 2 to 9: columns 0, 1, 10 and 11
    // are sea from the horizon down.
    void PaintCoast()
    {
        Paint(std::vector<std::string>(20, std::string(12, '.')));
        LevelPrism::Build(12, 20, CellPos{2, 0}, CellPos{2, 0});
    }
};

TEST_F(WaterModelTest, TheSeaAnswersByItsTableOnAndBelowTheHorizonRow)
{
    PaintCoast();
    ASSERT_EQ(world.GetHorizonRow(), 10);
    struct Case
    {
        CellPos cell;
        int32_t level, drawLevel, inland;
        bool hasFive;
        const char* what;
    };
    // The level and HasWater part ways at both ends of the sea. On row 10 the level is 2, yet five
    // fifths are reported; on row 17 the level is 5, yet HasWater goes by the cell's own bits,
    // which are empty, and says no.
    const Case cases[] = {
        {{0, 9}, 0, 0, 0, false, "above the horizon the sea does not reach"},
        {{0, 10}, 2, 6, 0, true, "on the horizon row: two fifths, yet water for any amount"},
        {{1, 12}, 5, 7, 0, true, "below the horizon row: full"},
        {{11, 16}, 5, 7, 0, true, "the last row of the band"},
        {{0, 17}, 5, 7, 0, false, "below the band its own bits decide HasWater"},
        {{5, 12}, 0, 0, 0, false, "land inside the outline is dry"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Water::GetWaterLevel(world, c.cell), c.level) << c.what;
        EXPECT_EQ(Water::GetWaterDrawLevel(world, c.cell), c.drawLevel) << c.what;
        EXPECT_EQ(Water::GetInlandWaterLevel(world, c.cell), c.inland) << c.what;
        EXPECT_EQ(Water::HasWater(world, c.cell, 5), c.hasFive) << c.what;
    }
    // On the horizon row the sea fills only its two lowest units.
    const vec2i horizon = Water::CellToUnit(world, CellPos{0, 10});
    // The cell's lowest unit is (20 - 10 - 1) * 5 = 45, so 46 is its second fifth and 47 its
    // third, above the sea. With false as the last argument the sea does not count and unit 46 is
    // dry. Unit 44 is the top fifth of row 11, where the sea is full.
    EXPECT_TRUE(Water::HasWaterUnit(world, 0, horizon.y + 1, true));
    EXPECT_FALSE(Water::HasWaterUnit(world, 0, horizon.y + 2, true));
    EXPECT_FALSE(Water::HasWaterUnit(world, 0, horizon.y + 1, false));
    EXPECT_TRUE(Water::HasWaterUnit(world, 0, horizon.y - 1, true));
    // Water poured into the sea is refused; inside the outline it stays.
    Water& water = Water::For(world);
    water.AddWaterToCell(CellPos{0, 12}, 3, true);
    EXPECT_EQ(world.GetCell(0, 12)->water, 0);
    water.AddWaterToCell(CellPos{5, 12}, 3, true);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{5, 12}), 3);
}

TEST_F(WaterModelTest, HasWaterReadsTheMaskAsANumber)
{
    Paint({"...", "...", "###"});
    struct Case
    {
        uint8_t mask;
        int32_t fifths;
        bool has;
    };
    // The bits are compared with the number for n filled fifths, 2^n - 1, so gaps below a set bit
    // are not noticed. 0b10000 is 16: at least 15, enough for four fifths, but less than 31, too
    // little for five. 0b00101 is 5 and fails for three, which needs 7.
    const Case cases[] = {
        {0b00000, 0, true},  {0b00000, 1, false}, {0b00111, 3, true},  {0b00111, 4, false}, {0b10000, 4, true},
        {0b10000, 5, false}, {0b11111, 5, true},  {0b00011, 9, false}, {0b01000, 3, true},  {0b00101, 3, false},
    };
    for (const Case& c : cases)
    {
        world.GetCell(1, 1)->water = c.mask;
        EXPECT_EQ(Water::HasWater(world, CellPos{1, 1}, c.fifths), c.has)
            << "mask " << int(c.mask) << " asked for " << c.fifths;
    }
    EXPECT_FALSE(Water::HasWater(world, CellPos{-1, 1}, 0)) << "outside the grid";
}

TEST_F(WaterModelTest, SetCellWaterFillsFromTheBottomOrTheTopAndHonoursTheDeadline)
{
    Water& water = Paint({"...", "...", "..."});
    struct Case
    {
        int32_t count;
        bool fromBottom;
        uint8_t byte;
    };
    // The count is limited to 0 to 5. Three from the top set bits 4, 3 and 2, which is 0x1C, and
    // 0x80 makes it 0x9C. Even a count of 0 sets 0x80, and the 0x60 stored beforehand is lost,
    // whereas AddWaterToCell keeps it.
    const Case cases[] = {{3, true, 0x87},   {3, false, 0x9C}, {7, true, 0x9F}, {0, true, 0x80},
                          {-2, false, 0x80}, {1, false, 0x90}, {5, false, 0x9F}};
    for (const Case& c : cases)
    {
        world.GetCell(1, 0)->water = 0x60;
        water.SetCellWater(CellPos{1, 0}, c.count, c.fromBottom);
        EXPECT_EQ(Byte(1, 0), c.byte) << c.count << (c.fromBottom ? " from the bottom" : " from the top");
    }
    // Setting a whole cell records no transition and wakes no unit, so a caller that wants this
    // water to flow must activate it as well.
    EXPECT_TRUE(water.GetTransitions().empty());
    EXPECT_TRUE(water.GetActiveUnits().empty());

    // The deadline at or above a cell's lowest unit keeps the cell as it is: with the default 0
    // the bottom row is held.
    water.SetCellWater(CellPos{1, 2}, 3, true);
    EXPECT_EQ(Byte(1, 2), 0);
    water.SetDeadline(5);
    water.SetCellWater(CellPos{0, 1}, 3, true);
    EXPECT_EQ(Byte(0, 1), 0);
    water.SetCellWater(CellPos{0, 0}, 3, true);
    EXPECT_EQ(Byte(0, 0), 0x87);
    water.SetCellWater(CellPos{9, 0}, 3, true);
}

TEST_F(WaterModelTest, AddWaterToCellFillsTheRunFromItsFirstEmptyFifth)
{
    Water& water = Paint({"...", "...", "###"});
    struct Case
    {
        uint8_t before;
        int32_t count;
        bool fromBottom;
        uint8_t after;
        const char* what;
    };
    // The fill finds its first empty fifth and sets a run of count bits from there, without
    // skipping bits already set. In the first case the run starts at bit 1 and also covers bit 2,
    // so two fifths asked for raise the level by one. A full cell or a count of 0 leaves the byte
    // alone, without 0x80.
    const Case cases[] = {
        {0b00101, 2, true, 0x80 | 0b00111, "a gap: bits 1 and 2 are set, one fifth added"},
        {0b00000, 3, true, 0x80 | 0b00111, "a dry cell from the bottom"},
        {0b00000, 2, false, 0x80 | 0b11000, "a dry cell from the top"},
        {0b10000, 2, false, 0x80 | 0b11100, "from the highest empty fifth down"},
        {0b00011, 9, true, 0x80 | 0b11111, "more than fits stops at the top fifth"},
        {0b11111, 1, true, 0b11111, "a full cell is left as it is"},
        {0x60 | 0b00001, 1, true, 0xE0 | 0b00011, "the unused bits stay"},
        {0b00001, 0, true, 0b00001, "nothing for no water"},
    };
    for (const Case& c : cases)
    {
        world.GetCell(1, 1)->water = c.before;
        water.AddWaterToCell(CellPos{1, 1}, c.count, c.fromBottom);
        EXPECT_EQ(Byte(1, 1), c.after) << c.what;
    }
    // Only a single fifth leaves a transition for the drawing.
    Water& fresh = Paint({"...", "...", "###"});
    fresh.AddWaterToCell(CellPos{0, 1}, 2, true);
    EXPECT_TRUE(fresh.GetTransitions().empty());
    fresh.AddWaterToCell(CellPos{2, 1}, 1, true);
    ASSERT_EQ(fresh.GetTransitions().size(), 1u);
    EXPECT_EQ(fresh.GetTransitions()[0].after, 0b00001);
}

TEST_F(WaterModelTest, QueueUnitKeepsTheDeadlineAndListsAUnitOnce)
{
    Water& water = Paint({"...", "...", "###"});
    water.SetDeadline(12);
    // A refused unit gives back its own height, 3 as well as 12, and a queued one gives 0. The
    // repeated unit 13 also gives 0, so the answer does not tell whether the entry is new.
    EXPECT_EQ(water.QueueUnit(vec2i(1, 12)), 12) << "at the deadline: not queued";
    EXPECT_EQ(water.QueueUnit(vec2i(1, 3)), 3);
    EXPECT_EQ(water.QueueUnit(vec2i(1, 13)), 0);
    EXPECT_EQ(water.QueueUnit(vec2i(1, 13)), 0);
    ASSERT_EQ(water.GetQueuedUnits().size(), 1u);
    EXPECT_EQ(water.GetQueuedUnits()[0], vec2i(1, 13));
}

TEST_F(WaterModelTest, BlockedCellsAndCellsWaterCannotEnter)
{
    Water& water = Paint({".p.", ".L.", "###"});
    const vec2i gravel = Unit(1, 0, 0);
    // Blocked and enterable are separate questions: lava is not blocked, yet CanFlowInto and
    // CanReceive refuse its empty unit. Code that moves water must not rely on IsBlockedForWater
    // alone.
    EXPECT_FALSE(Water::IsBlockedForWater(world, gravel.x, gravel.y, Water::kNoUnit)) << "water passes gravel";
    EXPECT_TRUE(Water::IsBlockedForWater(world, 1, Unit(1, 2, 0).y, Water::kNoUnit)) << "rock";
    EXPECT_TRUE(Water::IsBlockedForWater(world, -1, 5, Water::kNoUnit)) << "outside the grid";
    EXPECT_TRUE(Water::IsBlockedForWater(world, 1, -1, Water::kNoUnit)) << "below the grid";
    const vec2i lava = Unit(1, 1, 2);
    EXPECT_FALSE(Water::IsBlockedForWater(world, lava.x, lava.y, Water::kNoUnit));
    EXPECT_FALSE(Water::CanFlowInto(world, lava.x, lava.y, Water::kNoUnit)) << "an empty unit in lava";
    EXPECT_TRUE(Water::CanFlowInto(world, 0, lava.y, Water::kNoUnit));
    EXPECT_EQ(Water::GetLavaLevel(world, CellPos{1, 1}), 5);
    EXPECT_FALSE(water.CanReceive(lava.x, lava.y, Water::kNoUnit));
}

TEST_F(WaterModelTest, UnitsAndPointsConvert)
{
    Paint(std::vector<std::string>(4, std::string(3, '.')));
    const int32_t s = world.GetCellSize();
    ASSERT_EQ(s % 5, 0);
    EXPECT_EQ(Water::CellToUnit(world, CellPos{2, 3}), vec2i(2, 0));
    EXPECT_EQ(Water::CellToUnit(world, CellPos{1, 0}), vec2i(1, 15));
    // The lowest point inside a unit's fifth comes back to the same unit; its top edge belongs
    // to the unit above.
    const float fifth = static_cast<float>(s / 5);
    // Point heights grow downward, so a unit's corner lies on its upper edge and adding almost a
    // fifth reaches its lowest part. The highest sample is 18 so that the unit above it, 19, is
    // still inside a grid 20 units high.
    for (const vec2i unit : {vec2i(0, 0), vec2i(2, 7), vec2i(1, 18)})
    {
        const vec2f corner = Water::UnitToPoint(world, unit);
        EXPECT_EQ(Water::PointToUnit(world, corner + vec2f(0.5f, fifth - 0.5f)), unit);
        EXPECT_EQ(Water::PointToUnit(world, corner), vec2i(unit.x, unit.y + 1));
    }
    EXPECT_EQ(Water::PointToUnit(world, vec2f(0.9f, static_cast<float>(4 * s) - 0.9f)), vec2i(0, 0));
    EXPECT_EQ(Water::PointToUnit(world, vec2f(std::nanf(""), 1.0f)).x, -1) << "no number: no unit";
}

TEST_F(WaterModelTest, DepthFollowsTheColumnAcrossCells)
{
    Paint({"..", "3.", "5.", "5.", "##"});
    EXPECT_EQ(Water::GetWaterDepthAt(world, CellPos{0, 3}, 99), 13);
    EXPECT_EQ(Water::GetWaterDepthAt(world, CellPos{0, 2}, 99), 13);
    EXPECT_EQ(Water::GetWaterDepthAt(world, CellPos{0, 3}, 4), 4);
    EXPECT_EQ(Water::GetWaterDepthAt(world, CellPos{1, 3}, 99), 0);
    // Row 3 starts at (5 - 3 - 1) * 5 = 5 and the third fifth of row 1 is 15 + 2 = 17, so the
    // column has 13 units. With 5 as the fourth argument they count as 3, the part-filled top cell
    // included.
    EXPECT_EQ(Water::ColumnTop(world, Unit(0, 3, 0)), Unit(0, 1, 2));
    EXPECT_EQ(Water::ColumnBottom(world, Unit(0, 1, 1)), Unit(0, 3, 0));
    EXPECT_EQ(Water::CountColumnUnits(world, Unit(0, 3, 0), 99, 5, false), 3);
}

TEST_F(WaterModelTest, AFifthRisingOverASwitchedLampHandsItToItsBurningTask)
{
    static std::vector<vec2i> s_flooded;
    s_flooded.clear();
    Water::SetFloodedLightHook([](const vec2i& cell) { s_flooded.push_back(cell); });
    Water& water = Paint({".i", "##"});
    water.SetUnit(1, Unit(1, 0, 1).y);
    EXPECT_TRUE(s_flooded.empty()) << "the second fifth leaves the lamp alight";
    water.SetUnit(1, Unit(1, 0, 2).y);
    ASSERT_EQ(s_flooded.size(), 1u);
    EXPECT_EQ(s_flooded[0], vec2i(1, 0));
    water.SetUnit(0, Unit(0, 0, 2).y);
    EXPECT_EQ(s_flooded.size(), 1u) << "no lamp there";
    // The hook is not tied to this world; left in place it would go on filling the static list
    // from later tests.
    Water::SetFloodedLightHook(nullptr);
}

TEST_F(WaterModelTest, AClientAppliesOnlyWellFormedHostMessages)
{
    Water& water = Paint({"...", "...", "###"});
    uint8_t cell[Water::kCellMessageSize];
    // Cells are numbered row by row from the top: in a grid 3 wide, 4 is column 1 of row 1, and 9
    // is the first index past the 3 x 3 cells. The byte is taken over whole, while the transition
    // holds the fifths without 0x80.
    Water::WriteCellMessage(Water::CellSync{4, 0x83}, cell);
    EXPECT_TRUE(water.ApplyNetworkCell(cell, sizeof cell));
    EXPECT_EQ(Byte(1, 1), 0x83);
    ASSERT_EQ(water.GetTransitions().size(), 1u);
    EXPECT_EQ(water.GetTransitions()[0].before, 0);
    EXPECT_EQ(water.GetTransitions()[0].after, 0b00011);

    struct Case
    {
        int32_t index;
        size_t size;
        uint8_t id;
        const char* what;
    };
    const Case bad[] = {{9, Water::kCellMessageSize, 19, "a cell past the grid"},
                        {-1, Water::kCellMessageSize, 19, "a negative cell"},
                        {0, Water::kCellMessageSize - 1, 19, "short"},
                        {0, Water::kCellMessageSize, 20, "another message"}};
    for (const Case& c : bad)
    {
        uint8_t m[Water::kCellMessageSize + 1] = {};
        Water::WriteCellMessage(Water::CellSync{c.index, 0x9F}, m);
        m[0] = c.id;
        EXPECT_FALSE(water.ApplyNetworkCell(m, c.size)) << c.what;
    }
    EXPECT_EQ(Total(), 2) << "nothing else changed";

    uint8_t effect[Water::kEffectMessageSize];
    Water::WriteEffectMessage(Water::EffectRequest{1, 7, Water::kEffectWaterfall}, effect);
    EXPECT_TRUE(water.ApplyNetworkEffect(effect, sizeof effect));
    Water::WriteEffectMessage(Water::EffectRequest{1, 7, 2}, effect);
    EXPECT_FALSE(water.ApplyNetworkEffect(effect, sizeof effect)) << "an unknown kind";
    Water::WriteEffectMessage(Water::EffectRequest{1, 15, Water::kEffectSplash}, effect);
    EXPECT_FALSE(water.ApplyNetworkEffect(effect, sizeof effect)) << "a unit above the grid";
    EXPECT_FALSE(water.ApplyNetworkEffect(effect, sizeof effect - 1)) << "short";
}

TEST_F(WaterModelTest, TheLevelScriptSetsTheDeadlineAndAddsWater)
{
    Paint({"...", "...", "###"});
    // The fraction is cut off, so 6.9 becomes 6. Values that do not fit a 32-bit integer are
    // refused, as C++ leaves their conversion undefined, and the deadline already set stays.
    EXPECT_TRUE(WorldBinding::SetWaterDeadline(world, 6.9));
    EXPECT_EQ(Water::For(world).GetDeadline(), 6);
    for (const double bad : {std::nan(""), 1e12, -1e12, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(WorldBinding::SetWaterDeadline(world, bad));
    EXPECT_EQ(Water::For(world).GetDeadline(), 6);
    WorldBinding::AddWater(world, 1, 0, 4);
    EXPECT_EQ(Byte(1, 0), 0x8F);
    WorldBinding::AddWater(world, 7, 0, 4);
}

TEST_F(WaterModelTest, AWorldThatGoesAwayTakesItsSimulationAlong)
{
    Paint({"...", "###"});
    ASSERT_NE(Water::FindFor(world), nullptr);
    world.Create(4, 4);
    // FindFor looks without creating, so null shows that making the grid dropped the old
    // simulation. A Water reference taken before Create must not be used after it.
    EXPECT_EQ(Water::FindFor(world), nullptr) << "a new grid starts a new simulation";
    Water& water = Water::For(world);
    EXPECT_EQ(water.GetWidth(), 4);
}
} // namespace
