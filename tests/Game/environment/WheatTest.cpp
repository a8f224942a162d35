// Crops: the stage kept in the cell, one stage each morning after a night, the stored stage of a
// loaded crop, and death when the ground goes.
#include "Source/Game/environment/Wheat.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Fixture with a 20 by 12 world whose row 10 is dirt, so a crop planted in row 9 has ground
// straight below it. Plant builds the crop object and Stored reads the stage bits from its cell,
// so a test can compare what the object reports with what the world keeps.
class WheatTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="grain"/>)");
        Blocks(R"(<block name="dirt" properties="dirt"/>
            <block name="wheat" through="true" properties="plant,param1=crop,param2=plant,param3=s1,param4=s2,param5=s3,param6=frost"/>
            <block name="mushroom" through="true" growth="true" topneed="true" properties="plant"/>)");
        LoadResourcesAndBlocks();
        world.Create(20, 12);
        for (int32_t x = 0; x < 20; ++x)
            world.GetCell(CellPos{x, 10})->front = static_cast<int16_t>(Index("dirt"));
        // Phase 0 acts as the morning in these tests. A first tick in it, with no night before,
        // leaves a fresh crop at stored stage 1.
        world.SetDayPhase(0);
    }
    void TearDown() override
    {
        Frustum::ReleaseInstance();
        Render::ReleaseInstance();
        Scale::ReleaseInstance();
        SpineAnimator::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    // The block goes into the cell before the crop is built on it, and extraFlags is left alone,
    // so a stage written there beforehand is what the new crop finds.
    Ref<Wheat> Plant(int32_t x, const char* type = "wheat")
    {
        world.GetCell(CellPos{x, 9})->front = static_cast<int16_t>(Index(type));
        return Ref<Wheat>(new Wheat(&world, CellPos{x, 9}, Index(type)));
    }
    int32_t Stored(int32_t x) { return world.GetCell(CellPos{x, 9})->extraFlags >> Wheat::kStageShift; }
};

TEST_F(WheatTest, AFreshCropStoresStageOneAndALoadedOneResumesItsStage)
{
    world.GetCell(CellPos{4, 9})->extraFlags = 0x03; // the water-body marks stay
    Ref<Wheat> fresh = Plant(4);
    EXPECT_EQ(fresh->GetStage(), 0);
    // Stage 0 exists only in the object; the cell holds 1 as soon as the crop is made.
    EXPECT_EQ(Stored(4), 1);
    // Storing the stage must leave the five low bits as they were.
    EXPECT_EQ(world.GetCell(CellPos{4, 9})->extraFlags & 0x1F, 0x03);
    EXPECT_FLOAT_EQ(fresh->GetBarHeight(), 0.0f);
    // The picture is placed by the lower edge of row 9, ten cell sizes down, where the ground
    // begins.
    EXPECT_FLOAT_EQ(fresh->GetDrawY(), 9.0f * world.GetCellSize() + world.GetCellSize());

    world.GetCell(CellPos{6, 9})->extraFlags = 2 << Wheat::kStageShift;
    Ref<Wheat> loaded = Plant(6);
    EXPECT_EQ(loaded->GetStage(), 2);
    EXPECT_FLOAT_EQ(loaded->GetBarHeight(), 0.0f) << "no picture until it grows again";
}

TEST_F(WheatTest, OneStageEachMorningAfterANightUpToStageThree)
{
    Ref<Wheat> crop = Plant(4);
    struct Step
    {
        int32_t phase;
        int32_t stored;
    };
    // Two mornings in a row grow it once; a night between lets it grow again; stage 3 is the last.
    const Step steps[] = {{0, 1}, {3, 1}, {0, 2}, {0, 2}, {5, 2}, {0, 3}, {1, 3}, {0, 3}, {2, 3}, {0, 3}};
    // Traced: the first phase 0 has no night before it and leaves 1; phase 3 keeps 1 but lets the
    // next phase 0 grow to 2; the repeated phase 0 stays at 2; after phase 5 the next phase 0
    // gives 3, and the remaining rows stay there.
    for (const Step& s : steps)
    {
        world.SetDayPhase(s.phase);
        crop->Tick(1.0f);
        EXPECT_EQ(Stored(4), s.stored) << "phase " << s.phase;
        // Until it first grows the instance plays the planting (stage 0).
        EXPECT_EQ(crop->GetStage(), s.stored == 1 ? 0 : s.stored) << "phase " << s.phase;
    }
    EXPECT_FLOAT_EQ(crop->GetBarHeight(), 2.0f * world.GetCellSize() / 3.0f);
    EXPECT_FALSE(crop->IsDead());
}

TEST_F(WheatTest, ACropWithoutGroundDiesAndTakesItsBlock)
{
    Ref<Wheat> crop = Plant(4);
    world.GetCell(CellPos{4, 10})->front = -1;
    // Writing front changes that field alone, so the masks around the hole are brought up to date
    // before the tick.
    world.UpdateNeighbourMasks(4, 10);
    crop->Tick(1.0f);
    EXPECT_TRUE(crop->IsDead());
    EXPECT_EQ(world.GetFrontBlockIndex(4, 9), -1);
    // The stage bits go with the block; left behind, they would make the next crop in this cell
    // resume an old stage.
    EXPECT_EQ(Stored(4), 0);
}

// A crop stands on its ground; one built under a ceiling (a cave mushroom) hangs from it and lives
// without ground below as long as its ceiling stays.
TEST_F(WheatTest, ACropKeepsItsHoldAboveOrBelowByItsKind)
{
    struct Case
    {
        const char* type;
        bool ground;
        bool ceiling;
        bool dies;
    };
    // The mushroom block is declared with topneed, and its rows turn on the ceiling alone: ground
    // neither saves nor harms it. Wheat is the reverse and dies over a hole even under a ceiling.
    const Case cases[] = {{"wheat", true, false, false},    {"wheat", false, true, true},
                          {"mushroom", false, true, false}, {"mushroom", true, true, false},
                          {"mushroom", true, false, true},  {"mushroom", false, false, true}};
    int32_t x = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + (c.ground ? " on ground" : " over a hole") +
                     (c.ceiling ? " under a ceiling" : " in the open"));
        // The cases use columns 3, 5, up to 13, with a free column between, so a hole or ceiling
        // made for one is not next to another's crop.
        x += 2;
        if (!c.ground)
            world.GetCell(CellPos{x, 10})->front = -1;
        if (c.ceiling)
            world.GetCell(CellPos{x, 8})->front = static_cast<int16_t>(Index("dirt"));
        for (int32_t y = 8; y <= 10; ++y)
            world.UpdateNeighbourMasks(x, y);
        Ref<Wheat> crop = Plant(x, c.type);
        crop->Tick(1.0f);
        EXPECT_EQ(crop->IsDead(), c.dies);
        EXPECT_EQ(world.GetFrontBlockIndex(x, 9), c.dies ? -1 : Index(c.type));
    }
}

// Ladders, staging and magic may stand on a crop; anything else placed there kills it.
TEST_F(WheatTest, OnlyLaddersStagingAndMagicMayStandOnACrop)
{
    dir.Write("data/items.xml", R"(<items><item name="ladder" size="1,1" properties="ladder"/>
        <item name="scaffold" size="1,1" properties="staging"/><item name="rune" size="1,1" properties="magic"/>
        <item name="chest" size="1,1"/></items>)");
    world.LoadItems(String("data/items.xml"));
    // Called only to bring the manager up before the first item entity; TearDown does not remove
    // it, so this test does.
    GameObjectManager::Instance();
    struct Case
    {
        const char* item;
        bool dies;
    };
    const Case cases[] = {{"ladder", false}, {"scaffold", false}, {"rune", false}, {"chest", true}};
    int32_t x = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        x += 2;
        Ref<Wheat> crop = Plant(x);
        // The item shares the crop's own cell, row 9. Without the check, an item that failed to
        // appear would let the harmless rows pass for the wrong reason.
        ASSERT_NE(world.CreateItemEntity(world.FindItem(HashString(c.item)), CellPos{x, 9}, nullptr, -1), nullptr);
        crop->Tick(1.0f);
        EXPECT_EQ(crop->IsDead(), c.dies);
    }
    // The world's contents are cleared while the manager still exists, and only then is the
    // manager deleted.
    world.ClearContents();
    delete GameObjectManager::InstanceIfExists();
}
} // namespace
