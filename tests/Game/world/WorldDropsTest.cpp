// Drops: a block type's drop list by chance and by weight, the counts of an entry, water that
// runs into the cell without a vessel, and the general hand-out of units at a point.
#include "Source/Game/world/WorldDrops.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// Runs resource drops against a small 6 by 6 world whose resources and blocks are declared in
// SetUp, one block for each rule under test. DropCounts sends a block through the world's drop
// call and tallies the entities it returns, while other tests call the world or WorldDrops
// directly. Stock counts and the world's list of dropped entities carry over from one call to the
// next within a test, so the order of the calls matters. Random draws come from a generator seeded
// in SetUp.
class WorldDropsTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="coal"/><resource name="gem"/><resource name="water" properties="water"/>
            <resource name="bucket" properties="container_for=water"/>)");
        // An entry reads as resource, minimum, maximum and chance, so "coal-2|2-100" is exactly
        // two coal at a chance of 100. The block "three" has its minimum above its maximum on
        // purpose. A bare name such as "gem" gives one unit.
        Blocks(R"(
            <block name="always" resource="coal-1|1-100"/>
            <block name="never" resource="coal-1|1-0"/>
            <block name="pair" resource="coal-2|2-100"/>
            <block name="three" resource="coal-3|1-100"/>
            <block name="twice" resource="coal,gem,coal"/>
            <block name="weighted" resource="coal-1|1-30,gem-1|1-10" properties="extract_random"/>
            <block name="spring" resource="water"/>
            <block name="oak" resource="gem" properties="tree"/>)");
        LoadResourcesAndBlocks();
        world.Create(6, 6);
        // The fixed seed makes the random draws repeat from run to run, which the statistical test
        // below relies on to give a stable result.
        Random::Seed(55);
    }
    int32_t BlockIndex(const char* name) { return Block(name).id; }
    // The dropped entities of a drop at the centre of cell (2, 2), by resource.
    std::map<int32_t, int> DropCounts(const char* block, std::vector<int32_t>* listed = nullptr)
    {
        std::vector<int32_t> resources;
        std::vector<DynamicEntity*> entities;
        world.DropBlockResources(resources, BlockIndex(block), 100, 100, &entities);
        std::map<int32_t, int> counts;
        for (const DynamicEntity* e : entities)
            ++counts[e->GetResource()];
        // The caller's list is replaced, not appended to, so one vector can serve several drops in
        // a row.
        if (listed)
            *listed = resources;
        return counts;
    }
};

TEST_F(WorldDropsTest, ChancesAndCountsOfTheEntries)
{
    const int32_t coal = ResourceIndex("coal");
    const int32_t gem = ResourceIndex("gem");
    for (int i = 0; i < 50; ++i)
    {
        // Indexing the map with a missing resource yields 0, so a drop that fails shows up as a
        // wrong count.
        EXPECT_EQ(DropCounts("always")[coal], 1);
        EXPECT_TRUE(DropCounts("never").empty());
        EXPECT_EQ(DropCounts("pair")[coal], 2);
        EXPECT_EQ(DropCounts("three")[coal], 3) << "a minimum above the maximum drops the minimum";
    }
    // Two entries of one resource list it once, in the order of the first drop.
    std::vector<int32_t> listed;
    EXPECT_EQ(DropCounts("twice", &listed)[coal], 2);
    EXPECT_EQ(listed, (std::vector<int32_t>{coal, gem}));
    const size_t made = world.GetDroppedEntities().size();
    // Each of the 50 rounds makes 1 + 0 + 2 + 3 = 6 entities, and "twice" adds coal, gem and coal,
    // which gives 303. A further drop before this line would change the sum.
    EXPECT_EQ(made, 50u * 6u + 3u) << "every drop is in the world's list";
    const DynamicEntity* last = world.GetDroppedEntities().back().Get();
    EXPECT_EQ(last->GetTransform()->GetPosition(), vec2f(100.0f, 100.0f));
    EXPECT_FALSE(last->IsFallenFromTree());
    DropCounts("oak");
    EXPECT_TRUE(world.GetDroppedEntities().back()->IsFallenFromTree());
    // An index outside the table drops nothing.
    std::vector<int32_t> none;
    EXPECT_TRUE(world.DropBlockResources(none, 999, 100, 100).empty());
    EXPECT_TRUE(world.DropBlockResources(none, -1, 100, 100).empty());
}

TEST_F(WorldDropsTest, AWeightedChoiceDropsOneEntryByItsChance)
{
    const int32_t coal = ResourceIndex("coal");
    const int32_t gem = ResourceIndex("gem");
    int coals = 0;
    int gems = 0;
    for (int i = 0; i < 4000; ++i)
    {
        const std::map<int32_t, int> counts = DropCounts("weighted");
        ASSERT_EQ(counts.size(), 1u) << "never both";
        coals += counts.count(coal) ? counts.at(coal) : 0;
        gems += counts.count(gem) ? counts.at(gem) : 0;
    }
    EXPECT_EQ(coals + gems, 4000);
    // The weights 30 and 10 give an expected ratio of 3, about 3000 coal to 1000 gems. The
    // tolerance accepts roughly 2889 to 3090 coal out of 4000.
    EXPECT_NEAR(static_cast<double>(coals) / gems, 3.0, 0.4);
}

TEST_F(WorldDropsTest, WaterNeedsAVesselInStock)
{
    const CellPos cell{2, 2};
    std::vector<int32_t> listed;
    EXPECT_TRUE(DropCounts("spring", &listed).empty());
    EXPECT_TRUE(listed.empty());
    // The water runs into the drop cell at the water's next step.
    const std::vector<vec2i> queued = Water::For(world).GetQueuedUnits();
    // The queue is held as a copy, so it can be compared again after the second drop to show that
    // nothing was added.
    EXPECT_EQ(queued, (std::vector<vec2i>{Water::CellToUnit(world, cell)})) << "the water ran into the drop cell";
    world.GetResource(ResourceIndex("bucket"))->SetStockCount(1);
    EXPECT_EQ(DropCounts("spring", &listed)[ResourceIndex("water")], 1);
    EXPECT_EQ(listed, (std::vector<int32_t>{ResourceIndex("water")}));
    EXPECT_EQ(Water::For(world).GetQueuedUnits(), queued) << "no more water without the vessel";
}

TEST_F(WorldDropsTest, UnitsAtAPoint)
{
    std::vector<DynamicEntity*> out;
    // The variant 2 and the count 3 differ, so swapping these two arguments would fail the checks
    // below. The last argument is the rest state.
    world.DropResourcesAt(out, ResourceIndex("gem"), 2, 3, 50.0f, 70.0f, 1);
    ASSERT_EQ(out.size(), 3u);
    for (const DynamicEntity* e : out)
    {
        EXPECT_EQ(e->GetRestState(), 1);
        EXPECT_EQ(e->GetVariant(), 2);
        EXPECT_EQ(e->GetTransform()->GetPosition(), vec2f(50.0f, 70.0f));
        EXPECT_LE(std::abs(e->GetVelocity().x), 80.0f);
        EXPECT_LE(std::abs(e->GetVelocity().y), 80.0f);
    }
    // Bad indices and counts below 1 make nothing and leave the list as it was.
    world.DropResources(out, -1, 3, 0.0f, 0.0f, 0);
    // Only four resources are declared, so 99 lies past the end of the table, as -1 lies before
    // its start.
    world.DropResources(out, 99, 3, 0.0f, 0.0f, 0);
    world.DropResources(out, ResourceIndex("gem"), 0, 0.0f, 0.0f, 0);
    EXPECT_EQ(out.size(), 3u);
    // One unit at a cell's centre.
    world.DropResourceAtCell(out, 1, 2, ResourceIndex("coal"));
    ASSERT_EQ(out.size(), 4u);
    const float size = static_cast<float>(world.GetCellSize());
    EXPECT_EQ(out.back()->GetTransform()->GetPosition(), vec2f(1.5f * size, 2.5f * size));
}
TEST_F(WorldDropsTest, CollectingSettledResourcesAtACell)
{
    std::vector<DynamicEntity*> out;
    const float centre = 2.5f * static_cast<float>(world.GetCellSize());
    // The order of these calls fixes the indices used below: coal is out[0] to out[2], water is
    // out[3] and out[4], and the gem is out[5].
    world.DropResourcesAt(out, ResourceIndex("coal"), -1, 3, centre, centre, 0);
    world.DropResourcesAt(out, ResourceIndex("water"), -1, 2, centre, centre, 0);
    world.DropResourcesAt(out, ResourceIndex("gem"), -1, 1, 10.0f, 10.0f, 0);
    for (DynamicEntity* e : out)
        e->SetLanded(true);
    out[1]->SetLanded(false); // still flying
    world.GetResource(ResourceIndex("bucket"))->SetStockCount(1);
    std::vector<int32_t> resources;
    std::vector<int32_t> containers;
    world.CollectDroppedAt(2, 2, resources, containers, 10, vec2f(0.0f, 0.0f));
    // The second water finds no bucket left in stock; the gem lies elsewhere.
    EXPECT_EQ(resources, (std::vector<int32_t>{ResourceIndex("coal"), ResourceIndex("coal"), ResourceIndex("water")}));
    EXPECT_EQ(containers, (std::vector<int32_t>{ResourceIndex("bucket")}));
    EXPECT_EQ(world.GetStockCount(ResourceIndex("bucket")), 0);
    // A collected entity is left with a short life time of 0.2, while the water that stayed behind
    // keeps a negative one.
    EXPECT_FLOAT_EQ(out[0]->GetLifeTime(), 0.2f);
    EXPECT_LT(out[4]->GetLifeTime(), 0.0f);
    // Those taken are not taken again; the maximum holds.
    resources.clear();
    out[1]->SetLanded(true);
    // A maximum of 0 takes nothing, even though the coal in out[1] has now landed and could be
    // collected.
    world.CollectDroppedAt(2, 2, resources, containers, 0, vec2f(0.0f, 0.0f));
    EXPECT_TRUE(resources.empty());
    world.CollectDroppedAt(2, 2, resources, containers, 5, vec2f(0.0f, 0.0f));
    // Only out[1] is left to take: the other two coals were collected before, and the remaining
    // water still has no bucket in stock.
    EXPECT_EQ(resources, (std::vector<int32_t>{ResourceIndex("coal")}));
}

TEST_F(WorldDropsTest, TheDropSnippetRunsAtTheCellBeforeTheDrop)
{
    // The script singleton keeps the list of snippet runs, so it is released first to make the
    // count below start from zero.
    LuaGameScript::ReleaseInstance();
    VoduvResource* gem = world.GetResource(ResourceIndex("gem"));
    VoduvResource* coal = world.GetResource(ResourceIndex("coal"));
    gem->dropScript = "spark()";
    coal->dropScript = "vanish()";
    coal->skipDrop = 1;
    WorldDrops drops(world);
    EXPECT_NE(drops.SpawnDroppedResource(gem->index, vec2f(130.0f, 250.0f), -1), nullptr);
    EXPECT_EQ(drops.SpawnDroppedResource(coal->index, vec2f(10.0f, 10.0f), -1), nullptr)
        << "the definition skips its drop after the snippet";
    VoduvResource* water = world.GetResource(ResourceIndex("water"));
    water->skipDrop = 1;
    EXPECT_EQ(drops.SpawnDroppedResource(water->index, vec2f(10.0f, 10.0f), -1) != nullptr, true)
        << "no snippet, nothing run, and the skip flag alone drops as usual";
    water->skipDrop = 0;
    const std::vector<LuaGameScript::SnippetRun>& runs = LuaGameScript::Instance()->GetSnippetRuns();
    // Only gem and coal carry a snippet, so the water drop adds no run, and the runs stand in the
    // order of the drops.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].snippet, "spark()");
    EXPECT_EQ(runs[0].cell, world.PointToCell(vec2f(130.0f, 250.0f))) << "the event cell is the drop's";
    EXPECT_NE(runs[0].cell, (CellPos{0, 0}));
    EXPECT_EQ(runs[1].snippet, "vanish()");
    // The gem and the water were made, and the skipped coal never reached the world's list.
    EXPECT_EQ(world.GetDroppedEntities().size(), 2u);
    LuaGameScript::ReleaseInstance();
}
} // namespace
