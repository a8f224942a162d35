// The generator's start and finds: the start points alone and in a two-player game (mirrored or
// on one side), the shop one screen away, the home's clearance and the enemy home, the boost
// niches, the pyramids' interiors with and without a spawner item, and the temple sites and
// temples.
#include "Source/Game/buildings/TempleEntity.h"
#include "Source/Game/creatures/PyramidSpawnerEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/world/WorldLevelValues.h"
#include "core/Random.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// Each test writes a level, runs the generator on it and then reads the start points, entities,
// boosts or temples from world and generator. Some of the tests call FindTempleSite or
// PrepareShrineSite by hand after the run, on ground that they have altered to suit.
class StartAndFindsTest : public gentest::GeneratorTest
{
protected:
    void SetUp() override
    {
        GeneratorTest::SetUp();
        dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/><item name="home_enemy" size="3,2"/>
            <item name="shop" size="2,2" properties="shop"/><item name="pyramid_treasury" size="1,1"/>
            <item name="pyramid_spawner" size="1,1" properties="pyramid_spawner,time=180"/>
            <item name="temple_air" size="2,2" properties="temple"/></items>)");
        world.LoadItems(String("data/items.xml"));
        // The screen is set in pixels but meant as 20 x 10 cells. The shop's distance from a lone
        // start point is measured in these 20 columns.
        world.SetScreenSize(20 * world.GetCellSize(), 10 * world.GetCellSize());
    }
    void TearDown() override
    {
        // The network mode is static and outlives the fixture, so it is put back to 0 here.
        // Otherwise a two-player test would change the worlds of the tests after it.
        NetworkHelper::SetGameNetworkMode(0);
        GeneratorTest::TearDown();
    }
    int32_t CountEntities(const char* name) const
    {
        return static_cast<int32_t>(world.FindEntitiesByTemplate(HashString(name)).size());
    }
};

TEST_F(StartAndFindsTest, StartPointsByNetworkModeWithTheShopOneScreenAway)
{
    const struct
    {
        const char* what;
        int32_t mode;
        const char* params;
        size_t points;
    } cases[] = {
        {"alone: one point in the band", 0, "", 1},
        {"two players: mirrored around the middle", 1, "", 2},
        {"two players on one side", 1, "<coopOneSide/>", 2},
    };
    for (const auto& c : cases)
        for (uint32_t seed = 1; seed <= 4; ++seed)
        {
            // The mode is set before Run because the generator chooses the number of start points
            // while it works.
            NetworkHelper::SetGameNetworkMode(c.mode);
            // The worlds are 150 columns wide, with their middle at 75, and startpoint is a
            // distance from that middle. A lone player starts somewhere within 30 columns of it.
            Level("start", R"(horizont="40" startpoint="30")",
                  std::string(R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/>)") +
                      c.params);
            ASSERT_TRUE(Run("start", seed)) << c.what;
            const std::vector<CellPos>& points = world.GetStartPoints();
            ASSERT_EQ(points.size(), c.points) << c.what;
            // The first point is also the start cell, in two-player games as well.
            EXPECT_EQ(world.GetStartCell(), points.front()) << c.what;
            const CellPos shop = world.GetShopCell();
            if (c.mode == 0)
            {
                EXPECT_GE(points[0].x, 75 - 30);
                EXPECT_LE(points[0].x, 75 + 30);
                EXPECT_EQ(std::abs(shop.x - points[0].x), 20) << "one screen of 20 columns away";
            }
            else if (std::string(c.params).empty())
            {
                // Mirrored points lie exactly startpoint away from the middle, at 75 - 30 = 45 and
                // 75 + 30 = 105. Their sum is 150 and their distance 60, whichever comes first,
                // and the shop takes the column halfway.
                EXPECT_EQ(points[0].x + points[1].x, 150) << c.what << ": mirrored";
                EXPECT_EQ(std::abs(points[0].x - points[1].x), 60) << c.what;
                EXPECT_EQ(shop.x, 75);
                EXPECT_EQ(CountEntities("home_enemy"), 1) << c.what;
            }
            else
            {
                // On one side the two points share a column and differ in depth, by 8 to 12 rows.
                EXPECT_EQ(points[0].x, points[1].x) << c.what;
                const int32_t apart = std::abs(points[0].y - points[1].y);
                EXPECT_GE(apart, 8) << c.what;
                EXPECT_LE(apart, 12) << c.what;
            }
            EXPECT_NE(shop.y, 0) << c.what << ": the shop stands on the surface";
            EXPECT_EQ(CountEntities("shop"), 1) << c.what;
        }
}

TEST_F(StartAndFindsTest, TheHomeKeepsItsClearanceAndIsTheStartObject)
{
    Level("start", R"(horizont="40")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="20%"/>
             <caveUpBorder value="0"/><caveBorder value="0"/>)");
    for (uint32_t seed = 1; seed <= 3; ++seed)
    {
        ASSERT_TRUE(Run("start", seed));
        const CellPos start = world.GetStartCell();
        // The home is 3 x 2 and the start cell is the middle of its bottom row, so its cells are
        // one column to each side and one row up. Both layers have to be open there.
        for (int32_t y = start.y - 1; y <= start.y; ++y)
            for (int32_t x = start.x - 1; x <= start.x + 1; ++x)
            {
                EXPECT_LT(world.GetFrontBlockIndex(x, y), 0) << x << "," << y;
                EXPECT_LT(world.GetBackBlockIndex(x, y), 0) << x << "," << y;
            }
        // The start object is kept as an id, so it is looked up again and has to lead to the home
        // itself.
        const ItemEntity* home = world.FindItemEntityByGuid(world.GetStartObjectId());
        ASSERT_NE(home, nullptr);
        EXPECT_EQ(home->GetItem()->name, HashString("home"));
        EXPECT_EQ(CountEntities("home_enemy"), 0) << "one player, no enemy home";
    }
}

TEST_F(StartAndFindsTest, BoostNichesLieOnBothHalvesWithTheirChests)
{
    // The three entries leave out different parts: the first has a back block and a chest, the
    // second a chest only, the third neither. The i % 3 below picks the entry, as the list holds
    // the entries in file order, one half of the world after the other.
    Level("boosts", R"(horizont="20")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/><enableBoosts/>)",
          R"(<blocks/><boosts><boost type="magic" bg="pyramid" chest="rock_gray"/><boost type="armor" chest="ice"/>
             <boost type="resource"/></boosts>)");
    ASSERT_TRUE(Run("boosts", 6));
    const std::vector<WorldBoost>& boosts = world.GetBoosts();
    ASSERT_EQ(boosts.size(), 6u) << "each entry once on each half";
    int32_t left = 0;
    for (size_t i = 0; i < boosts.size(); ++i)
    {
        const WorldBoost& b = boosts[i];
        const int32_t x = b.cell.x, y = b.cell.y;
        left += x < 75 ? 1 : 0;
        // The type names become numbers: magic 2, armor 1, resource 4. The last lines of the test
        // add defend as 3 and show that an unknown name gives 0.
        EXPECT_EQ(b.kind, (std::vector<int32_t>{2, 1, 4})[i % 3]);
        EXPECT_EQ(b.value, -1);
        EXPECT_EQ(b.count, 1);
        for (int32_t cx = x - 2; cx <= x + 2; ++cx)
            EXPECT_EQ(world.GetFrontBlockIndex(cx, y + 1), Index("granite")) << "the niche's floor";
        // Only the cells beside the middle are tested here, as the middle itself may hold the
        // chest, which is checked next.
        for (int32_t cx : {x - 1, x + 1})
            EXPECT_LT(world.GetFrontBlockIndex(cx, y), 0) << "the niche is open";
        const char* chest = (std::vector<const char*>{"rock_gray", "ice", nullptr})[i % 3];
        // Without a chest the middle cell is open, which is -1 and not just any negative number.
        // The same goes for the back block of the entries without a bg.
        EXPECT_EQ(world.GetFrontBlockIndex(x, y), chest ? Index(chest) : -1);
        EXPECT_EQ(world.GetBackBlockIndex(x, y), i % 3 == 0 ? Index("pyramid") : -1);
    }
    EXPECT_EQ(left, 3);
    EXPECT_EQ(LevelGenerator::BoostKind("defend"), 3);
    EXPECT_EQ(LevelGenerator::BoostKind("sword"), 0);
}

TEST_F(StartAndFindsTest, APyramidGetsCorridorsAndATreasuryWithOrWithoutItsSpawner)
{
    // Graveyards and caves are turned off, and the pyramid is then the first of the generator's
    // surface features, which the front() below relies on.
    Level("dunes", R"(horizont="30")",
          R"(<sizeTemplate value="wide"/><planetType value="sandy"/><graveyards value="0"/><caveArea value="0%"/>)");
    ASSERT_TRUE(Run("dunes", 5));
    ASSERT_EQ(CountEntities("pyramid_treasury"), 1);
    const std::vector<ItemEntity*> spawners = world.FindEntitiesByTemplate(HashString("pyramid_spawner"));
    ASSERT_EQ(spawners.size(), 1u);
    // The item's "pyramid_spawner" property decides the entity's class; a plain ItemEntity would
    // fail this cast.
    const auto* spawner = dynamic_cast<const PyramidSpawnerEntity*>(spawners.front());
    ASSERT_NE(spawner, nullptr);
    const SurfaceFeature& pyramid = generator.GetFeatures().front();
    // The guardians are 0.3 of the pyramid's height with the fraction cut off: a height of 17
    // gives 5.1 and so 5.
    EXPECT_EQ(spawner->GetGuardianCount(), static_cast<int32_t>(pyramid.height * 0.3f));
    const PyramidSpawnerEntity::Area area = spawner->GetArea();
    EXPECT_GT(area.width, pyramid.width) << "the buried rows widen beyond the base";
    EXPECT_GT(area.height, 0);
    const CellPos at{spawner->GetCellPos().x, spawner->GetCellPos().y};
    // The area is half open: its first column and row belong to it, while x + width and y + height
    // are already outside.
    EXPECT_GE(at.x, area.x);
    EXPECT_LT(at.x, area.x + area.width);
    EXPECT_GE(at.y, area.y);
    EXPECT_LT(at.y, area.y + area.height);

    dir.Write("data/items.xml",
              R"(<items><item name="home" size="3,2"/><item name="pyramid_treasury" size="1,1"/></items>)");
    // The items are loaded again without the spawner and the same seed is run into the same world.
    // A count of one treasury then also shows that the first run's treasury is gone.
    world.LoadItems(String("data/items.xml"));
    ASSERT_TRUE(Run("dunes", 5));
    EXPECT_EQ(CountEntities("pyramid_treasury"), 1) << "the treasure without a spawner item";
}

TEST_F(StartAndFindsTest, TempleSitesOfEachKind)
{
    Level("temples", R"(horizont="30")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/>)");
    ASSERT_TRUE(Run("temples", 2));
    // Kind 0 looks for "stone_dirt" above the horizon: this world has none.
    EXPECT_EQ(generator.FindTempleSite(0, {}), (CellPos{0, 0}));
    // Kinds 1 and 2 draw a cell in the ground, 25 columns from the temples placed.
    for (int32_t kind : {1, 2})
    {
        // With a temple placed at column 75, a new site has to be at column 50 or less or at 100
        // or more. Only columns count for this distance.
        const std::vector<CellPos> placed{CellPos{75, 80}};
        const CellPos site = generator.FindTempleSite(kind, placed);
        // The cell (0, 0) is the answer for "no site found", so it is ruled out before its
        // coordinates are judged.
        ASSERT_FALSE(site == (CellPos{0, 0}));
        EXPECT_GE(std::abs(site.x - 75), 25);
        EXPECT_GE(site.y, 34);
        EXPECT_LE(site.y, 140);
    }
    // Kind 3 takes the first flooded area far enough from the placed temples, on its floor.
    world.GetAreas().clear();
    // The entries are the centre of an area and whether it is flooded. The areas from the run are
    // cleared first, so only these three can answer: the dry one is passed over, and the two
    // flooded ones are tried in list order.
    for (const auto& [x, y, flooded] :
         std::vector<std::tuple<int32_t, int32_t, bool>>{{30, 60, false}, {50, 60, true}, {90, 60, true}})
    {
        WorldArea area;
        area.flag = flooded ? 1 : 0;
        area.box.SetMinMax(vec2f(static_cast<float>(x - 2), static_cast<float>(y - 2)),
                           vec2f(static_cast<float>(x + 2), static_cast<float>(y + 2)));
        // The box alone holds no space, so the cells are opened as well, one column wider than the
        // box on each side. The lowest open row is y + 2 = 62, the row that the expected sites
        // name.
        for (int32_t cy = y - 2; cy <= y + 2; ++cy)
            for (int32_t cx = x - 3; cx <= x + 3; ++cx)
                world.SetFrontBlock(cx, cy, -1, false);
        world.GetAreas().push_back(area);
    }
    EXPECT_EQ(generator.FindTempleSite(3, {}), (CellPos{50, 62}));
    // A temple at column 52 is only 2 columns from the first flooded area, so the search moves on
    // to the one at 90. With another temple at (88, 66) that one is too close as well, and nothing
    // is left.
    EXPECT_EQ(generator.FindTempleSite(3, {CellPos{52, 60}}), (CellPos{90, 62}));
    EXPECT_EQ(generator.FindTempleSite(3, {CellPos{52, 60}, CellPos{88, 66}}), (CellPos{0, 0}));
}

TEST_F(StartAndFindsTest, KindZeroSitesAreTenColumnsApartAndNoneBelowRowSix)
{
    const std::string stoneDirt = R"(<block name="stone_dirt" resource="rubble"/>)";
    Blocks(std::string(gentest::kBlocks) + stoneDirt);
    // The new block has to be in the table before the level runs and before Index is asked for it.
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    Level("temples", R"(horizont="30")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/>)");
    ASSERT_TRUE(Run("temples", 2));
    const int32_t id = Index("stone_dirt");
    // The blocks lie on every third column, 0, 3, 6 and so on up to 147, much closer than sites
    // may be. Sites at least 10 columns apart are then at least 12 apart in practice.
    for (int32_t x = 0; x < 150; x += 3)
        world.SetFrontBlock(x, 12, id, false);
    std::vector<CellPos> sites;
    for (uint32_t seed = 1; seed <= 30; ++seed)
    {
        // Only the random numbers are seeded anew, not the world. Thirty draws from the same
        // ground gather the sites on offer, and those have to keep their distance even across
        // different draws.
        Random::Seed(seed);
        const CellPos site = generator.FindTempleSite(0, {});
        ASSERT_EQ(site.y, 12);
        EXPECT_EQ(world.GetFrontBlockIndex(site.x, site.y), id);
        sites.push_back(site);
    }
    // Sorting is needed twice: std::unique drops only equal neighbours, and the loop below
    // compares only neighbouring columns. Every site is on row 12, so equal columns mean equal
    // cells.
    std::sort(sites.begin(), sites.end(), [](const CellPos& a, const CellPos& b) { return a.x < b.x; });
    sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
    for (size_t i = 1; i < sites.size(); ++i)
        EXPECT_GE(sites[i].x - sites[i - 1].x, 10);
    Level("low", R"(horizont="5")", R"(<sizeTemplate value="square"/><planetType value="meadow"/>)");
    ASSERT_TRUE(Run("low", 2));
    EXPECT_EQ(generator.FindTempleSite(0, {}), (CellPos{0, 0})) << "a horizon of 5 has no rows for kind 0";
}

TEST_F(StartAndFindsTest, TemplesFromTheTempleMapsGetTheirElementsAndTheirSites)
{
    Level("temples", R"(horizont="30")",
          R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/><enableTemples/>)");
    // A temple map: a 4 x 3 room of "pyramid" holding a temple.
    {
        // The braces end this scratch World before the generator runs.
        World map;
        map.LoadVoduvResources(String("data/voduv_resources.xml"));
        map.LoadItems(String("data/items.xml"));
        map.LoadBlocks(String("data/blocks.xml"), String(), 0);
        map.Create(4, 3);
        for (int32_t x = 0; x < 4; ++x)
            map.SetFrontBlock(x, 2, map.FindBlockTypeIndex(HashString("pyramid")), false);
        // The temple stands on row 1, right above the floor on row 2, and its creation is checked,
        // since a map without a temple would make the rest of the test pointless.
        ASSERT_NE(map.CreateItemEntity(map.FindItem(HashString("temple_air")), CellPos{1, 1}, nullptr, -1), nullptr);
        map.ComputeUsedBounds();
        // Clear comes before Set, so "temple" is the only variable saved with the map; the other
        // way round it would be lost.
        map.GetVariables().Clear();
        map.GetVariables().Set(HashString("temple"), SimpleVariant(true));
        ASSERT_TRUE(map.SaveToFile("levels/shrine.map"));
    }
    ASSERT_TRUE(Run("temples", 9));
    const std::vector<CellPos>& sites = generator.GetPlacedTemples();
    // Without this check a run that placed no temples would pass, as the loops below would have
    // nothing to test.
    ASSERT_FALSE(sites.empty());
    ASSERT_EQ(sites.size(), TempleEntity::GetAll().size()) << "one site per temple entity";
    for (TempleEntity* temple : TempleEntity::GetAll())
    {
        // No stone_dirt and no flooded caves here: kinds 0 and 3 find no site, so every temple
        // is a pasted map of the fire or the ground.
        EXPECT_TRUE(temple->GetElement() == TempleEntity::kFire || temple->GetElement() == TempleEntity::kGround);
    }
    // Each site is compared with all the earlier ones, not just the one before it: the distance
    // holds between any two temples, and the third could otherwise stand on top of the first.
    for (size_t i = 1; i < sites.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(std::abs(sites[i].x - sites[j].x), 25) << "kinds 1 and 2 keep 25 columns apart";
}

// A shrine's floor: the open and plain-stone cells of the row under it become "stone_dirt" above
// the horizon and "stone_china" below it, in both layers, while other ground stays, and the rows
// above are cleared; a floor block the table lacks leaves the row's ground as it was.
TEST_F(StartAndFindsTest, AShrinesFloorIsStonyDirtAboveTheHorizonAndDressedStoneBelowIt)
{
    const struct
    {
        const char* what;
        bool floorBlocks;
        // The row is the site's own and the floor is one below it. With the horizon at 30, site
        // row 60 puts the floor on 61, in the ground, and site row 20 puts it on 21, above the
        // horizon.
        int32_t row;
        const char* floor;
    } cases[] = {
        {"below the horizon", true, 60, "stone_china"},
        {"above the horizon", true, 20, "stone_dirt"},
        {"below the horizon without the floor block", false, 60, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Blocks(std::string(gentest::kBlocks) + (c.floorBlocks ? R"(<block name="stone_dirt" resource="rubble"/>
                                                                  <block name="stone_china" resource="rubble"/>)"
                                                              : ""));
        // The table is loaded again for each case, or the third case would still know the floor
        // blocks of the first two.
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        Level("shrine", R"(horizont="30")",
              R"(<sizeTemplate value="square"/><planetType value="meadow"/><caveArea value="0%"/>)");
        ASSERT_TRUE(Run("shrine", 2));
        const CellPos site{75, c.row};
        const int32_t floorRow = site.y + 1;
        // Three columns of the floor row hold the three kinds of ground: 74 is open in both
        // layers, 75 has plain stone in front and 76 is dirt in both. The first two are to be
        // replaced, the third is to stay.
        world.SetFrontBlock(74, floorRow, -1, false);
        world.SetBackBlock(74, floorRow, -1);
        world.SetFrontBlock(75, floorRow, Index("stone"), false);
        world.SetFrontBlock(76, floorRow, Index("dirt"), false);
        world.SetBackBlock(76, floorRow, Index("dirt"));
        // Dirt is put on the site's row and the three above it, so that there is certainly
        // something to clear in the middle column.
        for (int32_t y = site.y - 3; y <= site.y; ++y)
            world.SetFrontBlock(75, y, Index("dirt"), false);
        generator.PrepareShrineSite(site);
        if (c.floor)
            for (int32_t x : {74, 75})
            {
                EXPECT_EQ(world.GetFrontBlockIndex(x, floorRow), Index(c.floor)) << x;
                EXPECT_EQ(world.GetBackBlockIndex(x, floorRow), Index(c.floor)) << x;
            }
        else
        {
            EXPECT_LT(world.GetFrontBlockIndex(74, floorRow), 0) << "the open cell stays open";
            EXPECT_EQ(world.GetFrontBlockIndex(75, floorRow), Index("stone")) << "the stone floor stays";
        }
        EXPECT_EQ(world.GetFrontBlockIndex(76, floorRow), Index("dirt")) << "other ground stays";
        // The clearing is checked for all three columns and in every case, so it does not depend
        // on the floor block being in the table.
        for (int32_t y = site.y - 3; y <= site.y; ++y)
            for (int32_t x = 74; x <= 76; ++x)
                EXPECT_LT(world.GetFrontBlockIndex(x, y), 0) << "room above the floor at " << x << "," << y;
    }
}
} // namespace
