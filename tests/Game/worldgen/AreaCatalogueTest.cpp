// The area catalogue (which area files a level may use, required areas first, groups by source,
// the used list) and the generator's area pass (budget, height range, placement, copy, lairs).
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/WorldLevelValues.h"
#include "Source/Game/worldgen/AreaLoader.h"
#include "Source/Game/worldgen/SpawnMarkerBehaviour.h"
#include "core/Random.h"
#include "core/SimpleVariant.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{
using gentest::GeneratorTest;
using Vars = std::vector<std::pair<std::string, SimpleVariant>>;

// Writes real area files into the test's folder and lets a fresh AreaLoader scan them, so the
// header variables, the level's planet and the used marks are tested together through what
// PickNext returns.
class AreaCatalogueTest : public GeneratorTest
{
protected:
    // An area file of w x h cells of "pyramid" with the variables; none at all when vars is empty.
    void Area(const std::string& path, const Vars& vars, int32_t w = 4, int32_t h = 3)
    {
        // The area is a world of its own and needs its own resources and blocks before "pyramid"
        // can be looked up in it.
        World area;
        area.LoadVoduvResources(String("data/voduv_resources.xml"));
        area.LoadBlocks(String("data/blocks.xml"), String(), 0);
        area.Create(w, h);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                area.SetFrontBlock(x, y, area.FindBlockTypeIndex(HashString("pyramid")), false);
        // The bounds are computed once all cells are set, since they follow from the cells.
        area.ComputeUsedBounds();
        // Clearing first makes the file hold exactly the variables given, so an empty list really
        // tests an area without any.
        area.GetVariables().Clear();
        for (const auto& [name, value] : vars)
            area.GetVariables().Set(HashString(name.c_str()), value);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        ASSERT_TRUE(area.SaveToFile(path)) << path;
    }
    // The extra variables are appended after the defaults and stored in that order, so one of the
    // same name replaces its default. The test with "flat.map" relies on this to turn the height
    // range into (0, 0).
    static Vars Ready(Vars more = {})
    {
        Vars vars{{"ready", SimpleVariant(true)},
                  {"planet_all", SimpleVariant(true)},
                  {"height_range", SimpleVariant(vec2f(5.0f, 80.0f))}};
        vars.insert(vars.end(), more.begin(), more.end());
        return vars;
    }
    // Scans a fresh catalogue on the level and gives every area it hands out, in order, until
    // it gave none a few times in a row (a group that runs through gives none once).
    std::vector<std::string> Picks(const char* planet = "meadow", const std::vector<std::string>& used = {})
    {
        Level("areas", R"(horizont="20")",
              std::string(R"(<sizeTemplate value="small"/><planetType value=")") + planet + R"("/>)");
        // The config is made anew after the level file is written, so that a second call in the
        // same test reads its own planet and not the one before.
        LevelConfig::ReleaseInstance();
        new LevelConfig(String("levels/areas.xml"));
        AreaLoader loader;
        loader.Scan();
        // The marks are set after the scan and under the empty hash, which stands for the game's
        // own areas as opposed to those of a mod.
        for (const std::string& path : used)
            loader.MarkUsed(HashString(), path);
        std::vector<std::string> paths;
        // One null does not mean the catalogue is exhausted, so only five in a row end the loop;
        // each area found sets the count back to 0.
        for (int32_t misses = 0; misses < 5;)
        {
            if (AreaLoader::AreaInfo* area = loader.PickNext())
                paths.push_back(area->path), misses = 0;
            else
                ++misses;
        }
        return paths;
    }
};

TEST_F(AreaCatalogueTest, OnlyReadyAreasOfThePlanetAndModeAreHandedOut)
{
    // Three files fail on "ready" in different ways: "bare" has no variables, "unready" holds
    // false, and "intflag" holds the integer 1, which does not count as a true flag.
    Area("levels/bare.map", {});
    Area("levels/unready.map", {{"ready", SimpleVariant(false)}, {"planet_all", SimpleVariant(true)}});
    Area("levels/meadowonly.map", {{"ready", SimpleVariant(true)}, {"planet_meadow", SimpleVariant(true)}});
    Area("levels/any.map", Ready());
    Area("levels/ancient_room.map", Ready());
    Area("levels/network.map", Ready({{"hearthlink_only", SimpleVariant(true)}}));
    Area("levels/single.map", Ready({{"single_only", SimpleVariant(true)}}));
    // With both flags set, neither keeps the area out: it is expected with and without the network
    // client, while "network" and "single" each appear in one mode only.
    Area("levels/both.map", Ready({{"hearthlink_only", SimpleVariant(true)}, {"single_only", SimpleVariant(true)}}));
    Area("levels/intflag.map", {{"ready", SimpleVariant(int32_t(1))}, {"planet_all", SimpleVariant(true)}});
    // An unreadable file in the folder must be passed over without ending the scan for the others.
    dir.Write("levels/broken.map", "not an area");
    // On "sandy" two areas drop out for different reasons: "meadowonly" names only the meadow
    // among its planets, and "ancient_room" is left out although it has "planet_all".
    const struct
    {
        const char* what;
        const char* planet;
        bool networkClient;
        std::vector<std::string> expected;
    } cases[] = {
        {"on the meadow",
         "meadow",
         false,
         {"levels/ancient_room.map", "levels/any.map", "levels/both.map", "levels/meadowonly.map",
          "levels/single.map"}},
        {"on planet 1 the ancient room stays out",
         "sandy",
         false,
         {"levels/any.map", "levels/both.map", "levels/single.map"}},
        {"with a client of the second network layer running",
         "meadow",
         true,
         {"levels/ancient_room.map", "levels/any.map", "levels/both.map", "levels/meadowonly.map",
          "levels/network.map"}},
    };
    for (const auto& c : cases)
    {
        // The flag is static, so it is set just for the picks and put back before the checks;
        // otherwise it would reach the next case and later tests.
        NetworkHelper::SetHlkClientExists(c.networkClient);
        std::vector<std::string> picks = Picks(c.planet);
        NetworkHelper::SetHlkClientExists(false);
        // This test asks only which areas come out, not in what order, so the picks are sorted to
        // match the alphabetical lists.
        std::sort(picks.begin(), picks.end());
        EXPECT_EQ(picks, c.expected) << c.what;
    }
}

TEST_F(AreaCatalogueTest, RequiredAreasComeFirstThenEveryGroupThenByShare)
{
    // Eight areas belong to the game's own group and two to the mod's; with the required one that
    // makes the 11 picks expected below.
    for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        Area(std::string("levels/") + name + ".map", Ready());
    Mod("small", "data/blocks.xml", "<blocks/>");
    Area("mods/small/levels/m1.map", Ready());
    Area("mods/small/levels/m2.map", Ready());
    ModSystem::ClearModList();
    Area("levels/must.map", Ready({{"required", SimpleVariant(true)}}));
    // The seed fixes the draws, yet the second check accepts either of the mod's areas, as only
    // the group is settled by the rule under test.
    Random::Seed(4);
    const std::vector<std::string> picks = Picks();
    ASSERT_EQ(picks.size(), 11u) << "each area once";
    EXPECT_EQ(picks[0], "levels/must.map");
    EXPECT_EQ(picks[1].rfind("mods/small/levels/", 0), 0u)
        << "the required area counts for its group, so the mod's group gives next: " << picks[1];
}

TEST_F(AreaCatalogueTest, UsedAreasComeAfterTheOthersAndTheListKeepsItsOrder)
{
    for (const char* name : {"a", "b", "c"})
        Area(std::string("levels/") + name + ".map", Ready());
    // With b and c marked, a is the only unused area and must come first. The used ones are put
    // back behind it rather than dropped, so three picks are still expected.
    const std::vector<std::string> picks = Picks("meadow", {"levels/b.map", "levels/c.map"});
    ASSERT_EQ(picks.size(), 3u);
    EXPECT_EQ(picks[0], "levels/a.map");

    AreaLoader loader;
    // The list is gathered by group, so "z" stands beside "x" although "y" was marked between
    // them. Marking "x" a second time under "m" adds nothing and does not move it.
    loader.MarkUsed(HashString("m"), "x");
    loader.MarkUsed(HashString(), "y");
    loader.MarkUsed(HashString("m"), "z");
    loader.MarkUsed(HashString("m"), "x");
    EXPECT_EQ(loader.GetUsedList(),
              (std::vector<std::pair<std::string, std::string>>{{"m", "x"}, {"m", "z"}, {"", "y"}}));
}

TEST_F(AreaCatalogueTest, AFileNameFromAFolderListingIsOnePlainName)
{
    // The refused names are an empty one, the parent folder, both kinds of path separator, a colon
    // as in a drive prefix, and a control character. Each could lead out of the folder or break a
    // line of text.
    const struct
    {
        const char* name;
        bool ok;
    } cases[] = {{"room.map", true},  {"", false},        {"..", false},           {"a/b.map", false},
                 {"a\\b.map", false}, {"c:x.map", false}, {"bad\nname.map", false}};
    for (const auto& c : cases)
        EXPECT_EQ(AreaLoader::IsAreaFileName(c.name), c.ok) << c.name;
}

// Runs the whole generator up to its area pass on a small world of 120 x 80 cells and judges the
// result by counting "pyramid" cells, by the placed boxes and by the used list in the Profile.
class AreaPassTest : public AreaCatalogueTest
{
protected:
    void SetUp() override
    {
        AreaCatalogueTest::SetUp();
        // The budget is a percentage of the whole grid: 10 percent of 120 x 80 is 960 cells, far
        // more than the small areas of these tests need.
        Config::Instance()->predefinedroomsareaprocent = 10.0f;
        Config::Instance()->beholderonblocks = 50;
        // The pass keeps its used areas in the Profile, so one has to exist before RunAreas. It
        // lives for the whole test, which lets a second run see what the first one used.
        new Profile();
    }
    void TearDown() override
    {
        Profile::ReleaseInstance();
        AreaCatalogueTest::TearDown();
    }
    // The cells of "pyramid" below the horizon row (the terrain makes none there).
    int32_t Pasted() const
    {
        int32_t n = 0;
        for (int32_t y = world.GetHorizonRow() + 1; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                n += world.GetFrontBlockIndex(x, y) == Index("pyramid") ? 1 : 0;
        return n;
    }
    // Each call writes the level file again, so the extra parameters hold for that run only.
    bool RunAreas(const std::string& params = "")
    {
        Level("areas", R"(horizont="20")", R"(<sizeTemplate value="small"/><planetType value="meadow"/>)" + params);
        return Run("areas", 8);
    }
};

TEST_F(AreaPassTest, AreasArePastedWithinTheirRowsAndRecordedAsUsedAndLairs)
{
    // The three areas differ in size so that the pasted cells tell them apart: 20 for the cellar,
    // 9 for the grotto, and 12 for the flat one, which must not show up.
    Area("levels/cellar.map", Ready({{"height_range", SimpleVariant(vec2f(40.0f, 60.0f))}}), 5, 4);
    Area("levels/grotto.map", Ready({{"grotto", SimpleVariant(true)}}), 3, 3);
    Area("levels/flat.map",
         Ready({{"height_range", SimpleVariant(vec2f(0.0f, 0.0f))}, {"required", SimpleVariant(true)}}));
    ASSERT_TRUE(RunAreas());
    EXPECT_EQ(Pasted(), 5 * 4 + 3 * 3) << "both areas whole; the one of height range (0, 0) never";
    ASSERT_EQ(generator.GetPlacedAreas().size(), 2u);
    // With 80 rows the depth is 80 - 20 - 15 = 45. The cellar's range of 40 to 60 percent then
    // gives 18 and 27 rows, so its box must have a y from 44 to 54, one row being allowed for
    // rounding.
    const int32_t depth = world.GetHeight() - 20 - 15;
    for (const GenBox& box : generator.GetPlacedAreas())
        if (box.width == 5)
        {
            EXPECT_GE(box.y, 20 + 6 + depth * 40 / 100);
            EXPECT_LE(box.y, 20 + 6 + depth * 60 / 100 + 1);
        }
    // Two areas are placed but only the cellar becomes a lair, because the "grotto" variable keeps
    // the other out of the list.
    EXPECT_EQ(world.GetLairs().size(), 1u) << "the grotto is no lair";
    EXPECT_TRUE(Profile::Instance()->GetUsedAreas().empty())
        << "the group ran through while the budget was left, which forgets what it used";
}

TEST_F(AreaPassTest, TheProfileKeepsTheUsedAreasSoTheNextWorldTakesAnother)
{
    // A budget of 105 cells: the first area placed leaves less than 100, which ends the choice.
    Config::Instance()->predefinedroomsareaprocent = 105.0f * 100.0f / (120.0f * 80.0f);
    Area("levels/cellar.map", Ready(), 5, 4);
    Area("levels/grotto.map", Ready({{"grotto", SimpleVariant(true)}}), 3, 3);
    // Even if the vault's 4 cells count against the budget, 101 remain and one more area is
    // chosen. After that the cellar leaves at most 85 and the grotto at most 96, both below 100.
    Area("levels/vault.map", Ready({{"required", SimpleVariant(true)}}), 2, 2);
    ASSERT_TRUE(RunAreas());
    // The required vault is pasted in both runs, so its 2 x 2 cells are taken off. What remains is
    // 20 for the cellar or 9 for the grotto.
    const int32_t first = Pasted() - 4;
    ASSERT_TRUE(first == 20 || first == 9) << first;
    ASSERT_EQ(Profile::Instance()->GetUsedAreas().size(), 1u) << "the required area is not recorded";
    ASSERT_TRUE(RunAreas());
    EXPECT_EQ(Pasted() - 4, first == 20 ? 9 : 20) << "the area the last world used comes last";
    // Which area was recorded first depends on the draw, so the list is sorted before it is
    // compared.
    std::vector<Profile::UsedArea> used = Profile::Instance()->GetUsedAreas();
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, (std::vector<Profile::UsedArea>{{"", "levels/cellar.map"}, {"", "levels/grotto.map"}}));
}

TEST_F(AreaPassTest, ARatsAreaHoldsOneWaitingRatHolderPerTenCells)
{
    // A room of 6 x 5 cells: a rim of "pyramid" around an open inside with room to stand.
    {
        // The Area helper fills every cell, which would leave the rats nowhere to stand. This room
        // keeps 4 x 3 = 12 open cells inside its rim, enough for the three holders.
        World area;
        area.LoadVoduvResources(String("data/voduv_resources.xml"));
        area.LoadBlocks(String("data/blocks.xml"), String(), 0);
        area.Create(6, 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x)
                if (x == 0 || y == 0 || x == 5 || y == 4)
                    area.SetFrontBlock(x, y, area.FindBlockTypeIndex(HashString("pyramid")), false);
        area.ComputeUsedBounds();
        area.GetVariables().Clear();
        for (const auto& [name, value] : Ready({{"rats", SimpleVariant(true)}, {"grotto", SimpleVariant(true)}}))
            area.GetVariables().Set(HashString(name.c_str()), value);
        std::filesystem::create_directories("levels");
        ASSERT_TRUE(area.SaveToFile("levels/nest.map"));
    }
    ASSERT_TRUE(RunAreas());
    ASSERT_EQ(generator.GetPlacedAreas().size(), 1u);
    EXPECT_TRUE(world.GetLairs().empty()) << "a grotto is no lair, rats or not";
    const std::vector<GameObject*> holders = GameObjectManager::Instance()->FindByName(String("monster_wrapper"));
    EXPECT_EQ(holders.size(), 3u) << "floor(6 x 5 / 10) holders, each on an open cell";
    const GenBox& box = generator.GetPlacedAreas().front();
    for (const GameObject* holder : holders)
    {
        // Transforms hold pixel positions, so they are divided by the cell size to get the
        // holder's cell.
        const float size = static_cast<float>(world.GetCellSize());
        const int32_t x = static_cast<int32_t>(holder->GetTransform()->GetPosition().x / size);
        const int32_t y = static_cast<int32_t>(holder->GetTransform()->GetPosition().y / size);
        // The distance is taken from a box position near the middle of the room. Measured from the
        // left edge, a holder in the open column 4 would already fail the limit of 3.
        EXPECT_LT(std::abs(x - box.x), 3);
        EXPECT_LT(std::abs(y - box.y), 3);
        // A negative index means that no front block fills the cell.
        EXPECT_LT(world.GetFrontBlockIndex(x, y), 0);
    }
}

// An entity that stands in an area is part of the world's scene as soon as the area is copied:
// the scene's next pass wakes it and it builds the behaviours its template names. The generator
// makes the scene before the copy; without that, a world whose first objects come from its areas
// keeps an entity that nothing ever wakes.
TEST_F(AreaPassTest, AnEntityInAnAreaJoinsTheSceneAndWakesWithItsBehaviours)
{
    // The destination world and the area's world load the same templates: the area needs "beacon"
    // to create the entity, and the destination needs it to build the copy.
    dir.Write("data/items.xml", R"(<items><item name="home" size="3,2"/>
        <item name="beacon"><this tags="beacon"><behaviour value="SpawnMarkerBehaviour"/></this></item></items>)");
    world.LoadItems(String("data/items.xml"));
    {
        // The area's world ends with this scope, so it is gone before the scene is deleted and the
        // generator starts.
        World area;
        area.LoadVoduvResources(String("data/voduv_resources.xml"));
        area.LoadBlocks(String("data/blocks.xml"), String(), 0);
        area.LoadItems(String("data/items.xml"));
        area.Create(6, 5);
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 6; ++x)
                if (x == 0 || y == 0 || x == 5 || y == 4)
                    area.SetFrontBlock(x, y, area.FindBlockTypeIndex(HashString("pyramid")), false);
        // Cell (2, 3) is open and lies directly above the rim's bottom row, so the entity overlaps
        // no block.
        ASSERT_NE(area.CreateItemEntity(area.FindItem(HashString("beacon")), CellPos{2, 3}, nullptr, -1), nullptr);
        area.ComputeUsedBounds();
        area.GetVariables().Clear();
        for (const auto& [name, value] : Ready({{"grotto", SimpleVariant(true)}}))
            area.GetVariables().Set(HashString(name.c_str()), value);
        std::filesystem::create_directories("levels");
        ASSERT_TRUE(area.SaveToFile("levels/beacon.map"));
    }
    // The generator meets no scene: none of the passes before the areas made one.
    delete GameObjectManager::InstanceIfExists();
    ASSERT_TRUE(RunAreas());
    ASSERT_EQ(generator.GetPlacedAreas().size(), 1u);
    const std::vector<ItemEntity*> beacons = world.FindEntitiesByTemplate(HashString("beacon"));
    ASSERT_EQ(beacons.size(), 1u);
    ItemEntity* beacon = beacons.front();
    // Asking with InstanceIfExists makes no scene by itself, so one found here must come from the
    // run.
    GameObjectManager* scene = GameObjectManager::InstanceIfExists();
    ASSERT_NE(scene, nullptr);
    const std::vector<GameObject*>& objects = scene->GetObjects();
    EXPECT_NE(std::find(objects.begin(), objects.end(), beacon), objects.end()) << "the copied entity is in the scene";
    EXPECT_FALSE(beacon->IsAwoken()) << "woken by the scene's pass, not by the copy";
    // A single pass has to be enough to wake the entity and give it the behaviour and tag of its
    // template.
    scene->Update(1.0f / 60.0f);
    EXPECT_TRUE(beacon->IsAwoken());
    EXPECT_NE(beacon->GetComponent<SpawnMarkerBehaviour>(), nullptr) << "its template's behaviour";
    EXPECT_TRUE(beacon->HasTag(HashString("beacon")));
}

TEST_F(AreaPassTest, ABudgetOfZeroOrDisabledRoomsPlaceNothing)
{
    Area("levels/must.map", Ready({{"required", SimpleVariant(true)}}));
    Config::Instance()->predefinedroomsareaprocent = 0.0f;
    ASSERT_TRUE(RunAreas());
    EXPECT_EQ(Pasted(), 0) << "a budget of 0 takes not even the required area";
    Config::Instance()->predefinedroomsareaprocent = 10.0f;
    ASSERT_TRUE(RunAreas("<disableRooms/>"));
    EXPECT_EQ(Pasted(), 0);
    // This last run is the counter-check: the same area with rooms allowed and a budget pastes its
    // 4 x 3 = 12 cells, so the zeros above come from the settings and not from the area.
    ASSERT_TRUE(RunAreas());
    EXPECT_EQ(Pasted(), 12);
}

TEST_F(AreaPassTest, AnAreaThatDoesNotLoadIsLoggedAndSkipped)
{
    Area("levels/good.map", Ready());
    Area("levels/cut.map", Ready());
    // The header reads, the rest of the grid is cut off.
    const std::string whole = dir.Read("levels/cut.map");
    // Only the last 20 bytes are dropped, so the scan still reads the variables and offers the
    // area; the failure comes later, when the pass loads its cells.
    dir.Write("levels/cut.map", whole.substr(0, whole.size() - 20));
    // Any backup beside the file goes too, so that only the cut copy can be read. The call does
    // nothing if there is none.
    std::filesystem::remove("levels/cut.map.bak");
    testsupport::CoreLogCapture log;
    ASSERT_TRUE(RunAreas());
    EXPECT_EQ(Pasted(), 12) << "the good area only";
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [](const std::string& line) {
        return line.find("error load room: levels/cut.map") != std::string::npos;
    }));
}

TEST_F(AreaPassTest, CandidatesKeepTheirRadiusFromTheStartAndClearOfPlacedBoxes)
{
    Level("areas", R"(horizont="20")", R"(<sizeTemplate value="small"/><planetType value="meadow"/>)");
    // No area files exist here, so the run only supplies a finished world and its start point for
    // the direct calls below.
    ASSERT_TRUE(Run("areas", 8));
    const CellPos start = generator.GetStartPoints().at(0);
    const std::pair<int32_t, int32_t> rows{30, 70};
    for (int32_t seed = 1; seed <= 8; ++seed)
    {
        Random::Seed(static_cast<uint32_t>(seed));
        const CellPos p = generator.ChooseAreaPosition(vec2i(3, 2), {}, rows, 40, false);
        // Cell (0, 0) is the answer for "no place found", which a random search may give, so such
        // a seed is skipped and not counted as a failure.
        if (p == CellPos{0, 0})
            continue;
        // Squared distances are compared, which needs no root: the candidate must lie more than 40
        // cells away, so the sum must exceed 1600.
        EXPECT_GT((p.x - start.x) * (p.x - start.x) + (p.y - start.y) * (p.y - start.y), 40 * 40) << seed;
    }
    // One placed box on the left: a free place is found on the right side.
    const std::vector<GenBox> placed{GenBox{10, 50, 10, 10}};
    Random::Seed(2);
    // A radius of 0 lifts the distance from the start, leaving the placed box as the constraint
    // under test.
    const CellPos p = generator.ChooseAreaPosition(vec2i(3, 2), placed, rows, 0, false);
    ASSERT_FALSE(p == (CellPos{0, 0}));
    EXPECT_GE(p.x, 31) << "clear of the placed box with its margin";
    EXPECT_EQ(generator.ChooseAreaPosition(vec2i(3, 2), {GenBox{60, 50, 200, 200}}, rows, 0, false), (CellPos{0, 0}))
        << "no place beside a box that covers the world";
}
} // namespace
