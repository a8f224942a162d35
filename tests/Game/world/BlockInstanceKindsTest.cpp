// The kinds of block instance that the block world defines: melting ice and snow, growing roots
// and dripping ceilings.
#include "Source/Game/environment/Water.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/DropRain.h"
#include "Source/Game/world/Garland.h"
#include "Source/Game/world/IceSnow.h"
#include "Source/Game/world/RootsGrowth.h"
#include "Source/Game/world/Table.h"
#include "core/Random.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using worldtest::WorldDataTest;

namespace
{
// Runs each kind of block instance in a 12 by 12 world that is built again for every test. A test
// writes a block into the world and reports it to the BlocksManager, which makes the instance that
// the test then casts to the kind it expects. Time moves only when a test says so, through Tick
// and Update on one instance or through the manager's Update. The results show in the instance's
// timers and in the cells of the world. Since the manager and its helpers are singletons, they are
// made in SetUp or by a test and released in TearDown.
class BlockInstanceKindsTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="stone"/>)");
        Blocks(R"(
            <block name="rock" resource="stone"/>
            <block name="ice" properties="ice"/>
            <block name="snow" properties="snow"/>
            <block name="roots" properties="roots_growth"/>
            <block name="trunk" properties="tree_down"/>
            <block name="down_roots1"/><block name="down_roots2"/><block name="down_roots3"/>
            <block name="drip" properties="drop_rain"/>
            <block name="garland" properties="garland"/>
            <block name="workbench" properties="table"/>)");
        // Reads the texts given just above, so it has to follow them; Id can find names only after
        // this call.
        LoadResourcesAndBlocks();
        world.ClearContents();
        world.Create(12, 12);
        // With the line at row 4, row 2 counts as above it and row 5 as below it, which the ice
        // tests rely on.
        world.SetHorizonRow(4);
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 12; ++x)
                world.GetCell(x, y)->flags = 0;
        // A fixed seed makes the drawn times and root kinds repeat from run to run. The tests
        // still check ranges, so they do not depend on the exact draws.
        Random::Seed(5);
        // The pointer is not kept: the object is reached through Instance() from here on and freed
        // by ReleaseInstance() in TearDown.
        new BlocksManager();
    }
    void TearDown() override
    {
        BlocksManager::ReleaseInstance();
        DynamicLighting::ReleaseInstance();
        Effecter::ReleaseInstance();
        Scale::ReleaseInstance();
        // Comes after the Effecter's release, because the Effecter was handed a bare pointer to
        // this catalogue.
        catalogue.reset();
        WorldDataTest::TearDown();
    }
    int32_t Id(const char* name) { return Block(name).id; }
    void Front(int32_t x, int32_t y, const char* name) { world.SetFrontBlock(x, y, Id(name), false); }
    // Writes the block first and reports it second, so the world already holds the block when the
    // manager decides on an instance. The result is null when the block gets none, as with ice at
    // (3, 2), though the block stays in the world. The caller does not own the instance.
    BlockInstance* Placed(int32_t x, int32_t y, const char* name)
    {
        Front(x, y, name);
        BlocksManager::Instance()->OnBlockPlaced(CellPos{x, y}, Id(name), false);
        return BlocksManager::Instance()->GetInstanceAt(CellPos{x, y}).Get();
    }
    // A particle catalogue that knows the drip effect.
    void DripEffect()
    {
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText drip;
        drip.systems[0].number = 10;
        dir.Write("gfx/particles/rain_drop.xml", drip.Text());
        catalogue = std::make_unique<engParticleManager>();
        new Effecter();
        Effecter::Instance()->SetCatalogue(catalogue.get());
    }

    std::unique_ptr<engParticleManager> catalogue;
};

// The first one-second update starts the timer at 10 and takes 1 off, leaving 9; nine more bring
// it to 0 and the blocks turn to water.
TEST_F(BlockInstanceKindsTest, IceAndSnowMeltIntoWaterOfTheirOwn)
{
    // Below the frozen line (row 4 with no level) and away from the centre: melting starts at the
    // first tick and takes 10 s.
    Front(1, 8, "ice");
    // Ice in both layers of one cell shows that a single instance melts both. Each melted ice
    // block fills the cell to 5, and the result is 5, not 10. The snow next to it leaves only 1.
    world.SetBackBlock(1, 8, Id("ice"));
    auto* both = dynamic_cast<IceSnow*>(Placed(1, 8, "ice"));
    Front(2, 8, "snow");
    auto* snow = dynamic_cast<IceSnow*>(Placed(2, 8, "snow"));
    ASSERT_NE(both, nullptr);
    ASSERT_NE(snow, nullptr);
    BlocksManager::Instance()->Update(1.0f);
    EXPECT_EQ(both->GetMeltTimer(), 9.0f) << "started at 10 s and counted down by the first tick";
    for (int i = 0; i < 9; ++i)
        BlocksManager::Instance()->Update(1.0f);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 8), -1);
    EXPECT_EQ(world.GetBackBlockIndex(1, 8), -1);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{1, 8}), 5) << "the second fill replaces the first";
    EXPECT_EQ(world.GetFrontBlockIndex(2, 8), -1);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{2, 8}), 1);
    // The manager has let go of both instances here, so the pointers taken above are not used
    // again.
    EXPECT_EQ(BlocksManager::Instance()->GetInstanceCount(), 0u) << "melted instances end";
}

TEST_F(BlockInstanceKindsTest, IceAboveTheFrozenLineNeedsAThirdLayerBlock)
{
    EXPECT_FALSE(IceSnow::IsIceSnowCell(CellPos{3, 2}));
    EXPECT_TRUE(IceSnow::IsIceSnowCell(CellPos{3, 5}));
    EXPECT_EQ(Placed(3, 2, "ice"), nullptr);
    // Set before the ice is placed, because the check is made at placement: the same row without
    // this block gave no instance.
    world.GetCell(4, 2)->third = static_cast<int16_t>(Id("rock"));
    auto* ice = dynamic_cast<IceSnow*>(Placed(4, 2, "ice"));
    ASSERT_NE(ice, nullptr);
    ice->Tick(1.0f);
    EXPECT_EQ(ice->GetMeltTimer(), 9.0f);
    // At the world's centre below the line nothing starts; deep water melts it at once.
    auto* centre = dynamic_cast<IceSnow*>(Placed(6, 6, "ice"));
    // Cell (6, 6) is the centre of a 12 by 12 world. The instance is made there, but its timer
    // stays at -1, which means that no melting is under way.
    ASSERT_NE(centre, nullptr);
    centre->Tick(1.0f);
    EXPECT_EQ(centre->GetMeltTimer(), -1.0f);
    Water::SetCellWater(world, CellPos{6, 6}, 5);
    // Ticked directly and not through the manager, so the dead instance is still there to be
    // asked.
    centre->Tick(1.0f);
    EXPECT_TRUE(centre->IsDead());
    EXPECT_EQ(world.GetFrontBlockIndex(6, 6), -1);
}

// The first tick draws a time from 400 up to 600, Update counts it down, and the next tick finds
// it run out, places the new block below and sets the timer back to -1.
TEST_F(BlockInstanceKindsTest, RootsGrowIntoAnEmptyCellBelow)
{
    auto* roots = dynamic_cast<RootsGrowth*>(Placed(3, 3, "roots"));
    ASSERT_NE(roots, nullptr);
    roots->Tick(1.0f);
    EXPECT_GE(roots->GetGrowthTimer(), 400.0f);
    EXPECT_LT(roots->GetGrowthTimer(), 600.0f);
    // Passing the timer's own value uses up whatever time was drawn.
    roots->Update(roots->GetGrowthTimer());
    roots->Tick(1.0f);
    EXPECT_EQ(roots->GetGrowthTimer(), -1.0f);
    const int32_t grown = world.GetFrontBlockIndex(3, 4);
    EXPECT_TRUE(grown == Id("down_roots1") || grown == Id("down_roots2") || grown == Id("down_roots3")) << grown;
    // Over a trunk that hangs down the timer never starts.
    auto* overTrunk = dynamic_cast<RootsGrowth*>(Placed(6, 3, "roots"));
    // The trunk arrives after the instance was made, so this shows that the cell below is looked
    // at on the tick and not only at placement.
    Front(6, 4, "trunk");
    for (int i = 0; i < 3; ++i)
        overTrunk->Tick(1.0f);
    EXPECT_EQ(overTrunk->GetGrowthTimer(), -1.0f);
    EXPECT_EQ(world.GetFrontBlockIndex(6, 4), Id("trunk"));
}

TEST_F(BlockInstanceKindsTest, DrippingStopsOverWaterAndStartsAgainLater)
{
    DripEffect();
    auto* drip = dynamic_cast<DropRain*>(Placed(5, 2, "drip"));
    ASSERT_NE(drip, nullptr);
    EXPECT_GE(drip->GetWaitTimer(), 0.0f);
    EXPECT_LT(drip->GetWaitTimer(), 4.0f);
    // The wait is below 4, so 4 seconds outlast any draw and the next tick has to start the
    // effect. An effect index of -1 means that nothing is dripping.
    drip->Update(4.0f);
    drip->Tick(1.0f);
    ASSERT_NE(drip->GetEffectIndex(), -1) << "drips once the wait is over";
    // Water of 2 fifths two cells below stops it for 3 to 7 s.
    Water::SetCellWater(world, CellPos{5, 4}, 2);
    drip->Tick(1.0f);
    EXPECT_EQ(drip->GetEffectIndex(), -1);
    EXPECT_GE(drip->GetWaitTimer(), 3.0f);
    EXPECT_LT(drip->GetWaitTimer(), 7.0f);
    // It starts again whatever the water, and the next tick stops it again.
    drip->Update(7.0f);
    // The pause is below 7, so it is over by now. The water is still there, which shows that only
    // a running drip looks at what lies below.
    drip->Tick(1.0f);
    EXPECT_NE(drip->GetEffectIndex(), -1);
    drip->Tick(1.0f);
    EXPECT_EQ(drip->GetEffectIndex(), -1);
    // A blocked cell below stops it too.
    Water::SetCellWater(world, CellPos{5, 4}, 0);
    // With the water gone, the drip started here would keep running, so the rock placed directly
    // below is the only reason for the stop that follows.
    drip->Update(7.0f);
    drip->Tick(1.0f);
    ASSERT_NE(drip->GetEffectIndex(), -1);
    Front(5, 3, "rock");
    drip->Tick(1.0f);
    EXPECT_EQ(drip->GetEffectIndex(), -1);
}
TEST_F(BlockInstanceKindsTest, AGarlandIsAReplaceableLightWithFourLampsOff)
{
    auto* garland = dynamic_cast<Garland*>(Placed(3, 3, "garland"));
    ASSERT_NE(garland, nullptr);
    EXPECT_TRUE(garland->IsReplaceable());
    EXPECT_FALSE(garland->IsActive());
    // The centre of the cell: three and a half cell sizes along both axes.
    EXPECT_EQ(garland->GetPosition(world.GetCellSize()),
              vec2f(3.0f * world.GetCellSize() + world.GetCellSize() / 2.0f,
                    3.0f * world.GetCellSize() + world.GetCellSize() / 2.0f));
    // Lamps are made by the first update and not at placement, so GetLamp can return null for a
    // new garland.
    EXPECT_EQ(garland->GetLamp(0), nullptr);
    BlocksManager::Instance()->Update(0.1f);
    for (int32_t i = 0; i < Garland::kLamps; ++i)
    {
        ASSERT_NE(garland->GetLamp(i), nullptr);
        EXPECT_FALSE(garland->GetLamp(i)->IsActive());
    }
    // A new front block ends it.
    EXPECT_TRUE(BlocksManager::Instance()->TryReplaceInstance(CellPos{3, 3}, false));
    EXPECT_FALSE(BlocksManager::Instance()->GetInstanceAt(CellPos{3, 3}));
}
TEST_F(BlockInstanceKindsTest, ATableBlockIsATableThatOnlyHoldsItsCell)
{
    BlockInstance* table = Placed(6, 6, "workbench");
    ASSERT_NE(dynamic_cast<Table*>(table), nullptr);
    EXPECT_EQ(table->GetCell(), (CellPos{6, 6}));
    EXPECT_FALSE(table->IsReplaceable());
    BlocksManager::Instance()->Update(1.5f);
    EXPECT_FALSE(table->IsDead());
    // The same object is still registered at the cell, so updating neither ended it nor made
    // another in its place.
    EXPECT_EQ(BlocksManager::Instance()->GetInstanceAt(CellPos{6, 6}).Get(), table);
}
} // namespace
