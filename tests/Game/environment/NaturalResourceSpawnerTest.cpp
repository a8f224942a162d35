// The natural resources: the rings searched around a centre, a resource that shows up two seconds
// after the attempt with its light, the distance to other resources, and the depth and ground
// they need.
#include "Source/Game/environment/NaturalResourceSpawner.h"
#include "Source/Game/render/StaticLight.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/World.h"
#include "Source/Game/world/WorldCell.h"
#include "core/Random.h"
#include "tests/Game/world/WorldTestSupport.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/AllocationProbeNew.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

namespace
{
constexpr int32_t kHorizon = 10;

class NaturalResourceSpawnerTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Resources(R"(<resource name="crystal"/>)");
        std::string blocks = R"(<block name="dirt" properties="dirt"/><block name="rock" properties="stone"/>)";
        for (const char* name : NaturalResourceSpawner::kResourceNames)
            blocks += std::string("<block name=\"") + name + "\" properties=\"cryst_mush_obj,light=2\"/>";
        Blocks(blocks);
        LoadResourcesAndBlocks();
        world.Create(10, 40);
        world.SetHorizonRow(kHorizon);
        new BlocksManager();
        Random::Seed(4);
    }
    void TearDown() override
    {
        BlocksManager::ReleaseInstance();
        WorldDataTest::TearDown();
    }
    int32_t Index(const char* name) const { return world.FindBlockTypeIndex(HashString(name)); }
    void Floor(int32_t row, const char* block)
    {
        for (int32_t x = 0; x < 10; ++x)
            world.GetCell(CellPos{x, row})->front = static_cast<int16_t>(Index(block));
    }
    bool IsResource(int32_t index) const
    {
        return std::any_of(NaturalResourceSpawner::kResourceNames.begin(), NaturalResourceSpawner::kResourceNames.end(),
                           [&](const char* name) { return Index(name) == index; });
    }
    // One attempt now.
    void Attempt()
    {
        NaturalResourceSpawner::SetTimer(0.0f);
        NaturalResourceSpawner::Update(0.01f);
    }
};

TEST_F(NaturalResourceSpawnerTest, TheFirstAttemptSearchesEveryRingWithoutAllocating)
{
    // Rock everywhere and no dirt: the attempt goes through all its rings and places nothing. The
    // lists it uses take their room when a world starts (the reset). First of the suite, so that
    // no attempt before it has grown the lists.
    for (int32_t row = kHorizon + 1; row < 40; ++row)
        Floor(row, "rock");
    NaturalResourceSpawner::Reset();
    testsupport::allocprobe::Arm();
    Attempt();
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_TRUE(NaturalResourceSpawner::GetGrowing().empty());
}

TEST(NaturalResourceRingsTest, EachRingAddsTheCellsTheSmallerDiscLeftOut)
{
    std::vector<NaturalResourceSpawner::Span> spans;
    std::vector<CellPos> all;
    std::vector<CellPos> ring;
    const CellPos centre{50, 50};
    // Ring 2 is the whole disc of radius 2 (its centre again); later rings add what it left out.
    const size_t expected[] = {1, 21, 24, 24};
    for (int32_t r = 1; r <= 4; ++r)
    {
        NaturalResourceSpawner::RingCells(centre, r, 0, ring, spans);
        EXPECT_EQ(ring.size(), expected[r - 1]) << "ring " << r;
        if (r == 1)
            continue;
        for (const CellPos& c : ring)
        {
            EXPECT_EQ(std::count(all.begin(), all.end(), c), 0) << "a cell twice: " << c.x << "," << c.y;
            all.push_back(c);
        }
    }
    // Near the horizon the cells above the centre are left out.
    spans.clear();
    NaturalResourceSpawner::RingCells(centre, 1, 49, ring, spans);
    NaturalResourceSpawner::RingCells(centre, 2, 49, ring, spans);
    for (const CellPos& c : ring)
        EXPECT_GE(c.y, 50);
}

TEST_F(NaturalResourceSpawnerTest, AResourceShowsTwoSecondsAfterTheAttemptWithItsLight)
{
    Floor(30, "dirt");
    const size_t lights = world.GetStaticLights().size();
    Attempt();
    ASSERT_EQ(NaturalResourceSpawner::GetGrowing().size(), 1u);
    const NaturalResourceSpawner::Growing growing = NaturalResourceSpawner::GetGrowing()[0];
    EXPECT_EQ(growing.cell.y, 29);
    EXPECT_TRUE(IsResource(growing.blockIndex));
    EXPECT_EQ(world.GetFrontBlockIndex(growing.cell.x, 29), -1);
    ASSERT_EQ(world.GetStaticLights().size(), lights + 1);
    EXPECT_EQ(world.GetStaticLights().back().radius, 2);
    EXPECT_FLOAT_EQ(NaturalResourceSpawner::GetTimer(), 30.0f);
    NaturalResourceSpawner::SetTimer(100.0f);
    NaturalResourceSpawner::Update(1.9f);
    EXPECT_EQ(world.GetFrontBlockIndex(growing.cell.x, 29), -1);
    NaturalResourceSpawner::Update(0.2f);
    EXPECT_EQ(world.GetFrontBlockIndex(growing.cell.x, 29), growing.blockIndex);
}

TEST_F(NaturalResourceSpawnerTest, OneResourceNearbyIsAllowedASecondOneRejectsThePlace)
{
    Floor(30, "dirt");
    for (int32_t x : {0, 1})
    {
        world.GetCell(CellPos{x, 29})->front = static_cast<int16_t>(Index("quartz"));
        BlocksManager::Instance()->OnBlockPlaced(CellPos{x, 29}, Index("quartz"), false);
    }
    for (uint32_t seed = 1; seed <= 5; ++seed)
    {
        Random::Seed(seed);
        Attempt();
        ASSERT_FALSE(NaturalResourceSpawner::GetGrowing().empty()) << seed;
        const CellPos placed = NaturalResourceSpawner::GetGrowing().back().cell;
        EXPECT_GE(placed.x, 6) << "columns 2 to 5 have both within 5";
        // The new resource's own instance goes again, so that each attempt sees the same two.
        BlocksManager::Instance()->RemoveInstance(placed, true);
        NaturalResourceSpawner::Reset();
    }
}

TEST_F(NaturalResourceSpawnerTest, ResourcesNeedDirtAndKeepAboveThirtyRowsBelowTheHorizon)
{
    struct Case
    {
        int32_t floor;
        const char* ground;
        bool grows;
    };
    const Case cases[] = {{30, "dirt", true}, {30, "rock", false}, {39, "dirt", true}, {40, "dirt", false}};
    for (const Case& c : cases)
    {
        world.Create(10, c.floor + 2);
        world.SetHorizonRow(kHorizon);
        Floor(c.floor + 1, c.ground);
        NaturalResourceSpawner::Reset();
        for (int i = 0; i < 5; ++i)
            Attempt();
        EXPECT_EQ(!NaturalResourceSpawner::GetGrowing().empty(), c.grows) << c.floor << " " << c.ground;
    }
}
} // namespace
