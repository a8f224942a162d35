// The world's planet type with its backgrounds, the background tiles chosen by their neighbours,
// and the background caves: their budget, their spread, the walls they open and the parallax
// region each leaves.
#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/World.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "tests/Game/render/RecordingRenderEngine.h"
#include "tests/Game/render/SceneryTestSupport.h"
#include "tests/Game/world/GridTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using worldtest::GridTableTest;

// Holds world backgrounds to fixed expectations: which layers and parallax sets a planet type
// loads, which tile an open background cell gets, how far a cave spreads, and what the sky pass
// draws. Most tests start from OpenGround, which gives every cell the same wall and every
// background record the same closed tile, so a record that differs afterwards was changed by the
// call under test. Backgrounds and Parallax are shared single instances rather than parts of the
// world, so they are given up after each test, or loaded layers and sets would reach the next one.
class WorldBackgroundsTest : public GridTableTest
{
protected:
    void TearDown() override
    {
        // Both instances go before the base fixture takes down what it set up.
        Backgrounds::ReleaseInstance();
        Parallax::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A world of empty cells with the horizon at the top, every cell a wall that caves may open.
    void OpenGround(int32_t width, int32_t height)
    {
        world.Create(width, height);
        // Horizon row 0 leaves no sky rows above the ground. A test that needs sky has to set its
        // own row after this call, since the row is overwritten here.
        world.SetHorizonRow(0);
        // The cases in one test reuse the same world, and they count regions afterwards. Zones
        // left from the previous case would spoil that count.
        world.GetParallaxRegions().clear();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // The assignment replaces the whole flag word, so a cell carries the cave mark and
                // nothing else.
                world.GetCell(x, y)->flags = CellFlags::kCaveWall;
                world.GetCell(x, y)->back = Index("wall");
            }
        // The getter is const, so the cast is what lets the fixture write the records directly.
        // Tile id 7 occurs in none of the sets used by these tests, which makes a surviving 7
        // proof that nothing wrote to the record. Closed with an id, such a record also counts as
        // a tile for its neighbours.
        for (BackgroundCell& record : const_cast<std::vector<BackgroundCell>&>(world.GetBackgroundCells()))
            record = BackgroundCell{7, 0xFF000000u, 0};
    }
    int OpenRecords() const
    {
        int open = 0;
        // The field holds 0 or 1, so the sum is the number of open records.
        for (const BackgroundCell& record : world.GetBackgroundCells())
            open += record.open;
        return open;
    }
    const BackgroundCell& Record(int32_t bx, int32_t by)
    {
        // Positions are in background cells, each covering 2 x 2 world cells, hence the row length
        // of half the width. In a world 32 wide, (8, 8) is record 8 + 8 * 16 = 136. There is no
        // range check, so callers must stay inside the halved grid.
        return world.GetBackgroundCells()[static_cast<size_t>(bx + by * (world.GetWidth() / 2))];
    }
};
} // namespace

TEST_F(WorldBackgroundsTest, ThePlanetTypeSetsUpItsBackgroundsOnceAndNeverInTheEditor)
{
    // The three types cover the three lookups: greenvale has entries under its own name, frostvale
    // borrows them through its use attribute, and ashfall has none and falls back to the sets
    // under all. The counts 2, 1 and 3 differ, so a size alone tells which source was read.
    Templates(R"(<planets><planet id="1" name="greenvale" /><planet id="2" name="frostvale" use="greenvale" />
                 <planet id="3" name="ashfall" /></planets>
        <backgrounds><greenvale><layers><layer /><layer /></layers></greenvale></backgrounds>
        <parallax><greenvale><item /></greenvale><all><item /><item /><item /></all></parallax>)");
    // The definitions read afresh, with these planet types.
    new XmlLoader();
    new PlanetTypes();
    Backgrounds* backgrounds = Backgrounds::Instance();
    Parallax* parallax = Parallax::Instance();

    world.SetPlanetType(HashString("frostvale"));
    EXPECT_EQ(world.GetPlanetTypeName(), String("frostvale"));
    EXPECT_EQ(backgrounds->GetLayers().size(), 2u) << "the layers of the planet's background name";
    EXPECT_EQ(parallax->GetSets().size(), 1u);
    // The layers are emptied by hand so that a second load would be visible as two layers coming
    // back. The name is then given with other capitals and is still expected to count as the type
    // already set.
    backgrounds->LoadLayers(nullptr);
    world.SetPlanetType(HashString("FrostVale"));
    EXPECT_TRUE(backgrounds->GetLayers().empty()) << "the same planet type twice does not load again";

    // Ashfall has no layers to load, so the list stays empty, while the parallax count moves from
    // 1 to 3.
    world.SetPlanetType(HashString("ashfall"));
    EXPECT_TRUE(backgrounds->GetLayers().empty());
    EXPECT_EQ(parallax->GetSets().size(), 3u) << "no sets of its own: the sets for all";

    // A second world shares the same two instances. Greenvale would bring 2 layers and 1 set, so
    // finding 0 and 3 unchanged shows that only the name and hash were taken over.
    World editor;
    editor.SetEditorWorld(true);
    editor.SetPlanetType(HashString("greenvale"));
    EXPECT_EQ(editor.GetPlanetTypeName(), String("greenvale"));
    EXPECT_EQ(editor.GetPlanetTypeHash(), HashString("greenvale").Hash());
    EXPECT_TRUE(backgrounds->GetLayers().empty()) << "the editor loads no backgrounds";
    EXPECT_EQ(parallax->GetSets().size(), 3u) << "nor parallax";
}

TEST_F(WorldBackgroundsTest, ABackgroundTileIsChosenByTheSetItsNeighboursMatch)
{
    OpenGround(16, 16);
    // Each set lists its tile ids, then the neighbour bits it requires, then the bits it excludes.
    // Going by the cases below, 2 is the tile above and 64 the tile underneath. The first set
    // requires nothing, yet its id 11 is allowed in no case, so an open cell must not simply take
    // it.
    world.GetBackgroundSets() = {{{11}, 0, 0}, {{21, 22}, 2, 64}, {{31}, 2 | 8, 0}};
    // An id of -1 means that no tile has been chosen yet. This matters because a cell that already
    // has a tile keeps it, and the call would otherwise change nothing.
    auto open = [&](int32_t bx, int32_t by) { const_cast<BackgroundCell&>(Record(bx, by)) = BackgroundCell{-1, 0, 1}; };
    // A hole of open cells: (2..4, 2..3) in background cells.
    for (int32_t bx = 2; bx <= 4; ++bx)
        for (int32_t by = 2; by <= 3; ++by)
            open(bx, by);
    // A lone open cell, closed on all sides. The tile underneath rules out the second set, which
    // leaves the third.
    open(6, 6);
    // The order of the rows matters. The first gives the open cell (2, 2) an id, and the third
    // asks about (2, 3) directly underneath, which must still find no tile above because (2, 2)
    // remains open.
    const struct
    {
        const char* what;
        int32_t bx, by;
        std::vector<int16_t> allowed;
    } cases[] = {
        {"tiles above and left: the first set that requires and allows them", 2, 2, {21, 22}},
        {"open above: every set requires a tile above", 3, 3, {-1}},
        {"open above though given an id: only a closed cell counts as a tile", 2, 3, {-1}},
        {"surrounded by tiles, down excluded by the second set: the third", 6, 6, {31}},
    };
    for (const auto& c : cases)
    {
        // The second set offers two ids and either is a valid result, so the check looks for
        // membership in a list instead of one value.
        world.ChooseBackgroundTile(c.bx, c.by);
        const int16_t id = Record(c.bx, c.by).backgroundId;
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), id), c.allowed.end()) << c.what << ": " << id;
    }
    const int16_t tiled = Record(0, 0).backgroundId;
    // Record (0, 0) still has id 7 from OpenGround, so the choice must leave it alone.
    world.ChooseBackgroundTile(0, 0);
    EXPECT_EQ(Record(0, 0).backgroundId, tiled) << "a cell with a tile keeps it";
    // A world of 16 x 16 cells has only 8 x 8 background cells, so this position lies far outside.
    // No result is checked: the call just has to return.
    world.ChooseBackgroundTile(100, 100);
}

TEST_F(WorldBackgroundsTest, ACavesBudgetLimitsItsPopsAndChance100FillsBreadthFirst)
{
    // One unit of budget is spent for each cell taken from the queue, and each one opens a block
    // of 2 x 2 records. Neighbouring blocks start one record apart and overlap: budget 9 at chance
    // 100 carves blocks starting at 7 to 9 on both axes, covering records 7 to 10, which is 16
    // open records and not 9 * 4 = 36. At chance 80 the outcome is random, so only bounds are
    // given: at least the start's 4, at most 8 * 4 = 32.
    const struct
    {
        const char* what;
        int32_t budget;
        float chance;
        int minOpen, maxOpen;
    } cases[] = {
        {"budget 8 at chance 80: at most 8 blocks of 2 x 2", 8, 80.0f, 4, 32},
        {"budget 1: the start's block alone", 1, 100.0f, 4, 4},
        {"budget 9 at chance 100: the start and its 8 neighbours, 4 x 4 cells", 9, 100.0f, 16, 16},
        {"chance 0: the queue runs dry after the start", 20, 0.0f, 4, 4},
    };
    for (const auto& c : cases)
    {
        // Fresh ground for each row, since open records and regions would otherwise add up over
        // the cases.
        OpenGround(32, 32);
        ASSERT_TRUE(world.CarveBackgroundCave(CellPos{8, 8}, c.budget, c.chance, false, false)) << c.what;
        EXPECT_GE(OpenRecords(), c.minOpen) << c.what;
        EXPECT_LE(OpenRecords(), c.maxOpen) << c.what;
        EXPECT_EQ(Record(8, 8).backgroundId, -1) << c.what;
        EXPECT_EQ(Record(8, 8).colour, 0xFFFFFFFFu) << c.what << ": white where no parallax set applies";
        // One cave leaves one region however many blocks it carved. An ASSERT is used because the
        // number of regions is what later code indexes by.
        ASSERT_EQ(world.GetParallaxRegions().size(), 1u) << c.what;
    }
    // Budget 9 at chance 100 again: the region spans the carved blocks, in cells.
    OpenGround(32, 32);
    world.CarveBackgroundCave(CellPos{8, 8}, 9, 100.0f, false, false);
    const BBox& region = world.GetParallaxRegions()[0];
    // The lowest block starts at record 7, which is cell 14, and the box begins 4 cells before it,
    // at 10.
    EXPECT_EQ(region.GetMin(), vec2f(14.0f - 4.0f, 14.0f - 4.0f));
    // The highest block starts at record 9, which is cell 18, and the box ends 6 cells after that,
    // at 24. The block itself ends at 20 and the margin covers the rest.
    EXPECT_EQ(region.GetMax(), vec2f(18.0f + 6.0f, 18.0f + 6.0f));
    EXPECT_EQ(Record(7, 7).open, 1);
    EXPECT_EQ(Record(10, 10).open, 1);
    // Record 10 is the last one covered by the block that starts at 9, so 11 must still be closed.
    EXPECT_EQ(Record(11, 11).open, 0);

    OpenGround(32, 32);
    // Start positions are in background cells, so the valid range here is 0 to 15 on each axis.
    // One start is negative on both axes, the other too large on y alone.
    EXPECT_FALSE(world.CarveBackgroundCave(CellPos{-5, -1}, 8, 80.0f, false, false));
    EXPECT_FALSE(world.CarveBackgroundCave(CellPos{3, 400}, 8, 80.0f, false, false));
    EXPECT_EQ(OpenRecords(), 0);
    EXPECT_TRUE(world.GetParallaxRegions().empty()) << "a start outside the grid carves nothing";
}

TEST_F(WorldBackgroundsTest, ANeighbourThatLostItsRollMayBeReachedFromAnotherCell)
{
    // With a budget beyond the grid and chance 50, every cell gets a roll from each carved
    // neighbour, so the cave fills nearly the whole 16 x 16 background (a neighbour remembered
    // after one lost roll would leave about one cell in eight closed).
    for (uint32_t seed = 1; seed <= 5; ++seed)
    {
        OpenGround(32, 32);
        // The seed is set right before carving, so each round repeats the same rolls and a failure
        // can be reproduced from the seed printed with it.
        Random::Seed(seed);
        ASSERT_TRUE(world.CarveBackgroundCave(CellPos{8, 8}, 10000, 50.0f, false, false));
        // The background has 256 records, so 250 lets six stay closed. Losing one in eight would
        // close about 32 and leave 224, well under the limit.
        EXPECT_GE(OpenRecords(), 250) << "seed " << seed;
    }
}

TEST_F(WorldBackgroundsTest, ACaveOpensOnlyTheWallsItMay)
{
    const struct
    {
        const char* what;
        uint16_t flags;
        bool roomCells, clearAll, opened;
    } cases[] = {
        {"a wall marked for caves", CellFlags::kCaveWall, false, false, true},
        {"an unmarked wall stays", 0, false, false, false},
        {"clearAllWalls opens any", 0, false, true, true},
        {"a room cell with alsoRoomCells", CellFlags::kAreaCell, true, false, true},
        {"a room cell without it", CellFlags::kAreaCell, false, false, false},
    };
    for (const auto& c : cases)
    {
        OpenGround(16, 16);
        // OpenGround marks every cell as a cave wall, so the flags of the case have to be written
        // over that mark afterwards.
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 16; ++x)
                world.GetCell(x, y)->flags = c.flags;
        // Budget 1 with chance 0 carves the start's block alone: records 4 and 5 on each axis,
        // which are the cells 8 to 11. The walls removed are therefore known exactly.
        world.CarveBackgroundCave(CellPos{4, 4}, 1, 0.0f, c.roomCells, c.clearAll);
        // The disc around the 4 x 4 cells from (8, 8): (9, 7) on its top row, (7, 9) on its widest.
        for (const CellPos cell : {CellPos{9, 7}, CellPos{7, 9}, CellPos{10, 12}})
            EXPECT_EQ(world.GetBackBlockIndex(cell.x, cell.y) == -1, c.opened)
                << c.what << " " << cell.x << "," << cell.y;
        // These two walls must survive in every case, including the one with clearAllWalls: the
        // switches decide which walls may open, not how far the opening reaches.
        EXPECT_NE(world.GetBackBlockIndex(8, 7 - 1), -1) << c.what << ": above the disc";
        EXPECT_NE(world.GetBackBlockIndex(7, 8), -1) << c.what << ": outside the disc's corner";
    }
}

TEST_F(WorldBackgroundsTest, TheRockFillNeedsASetButCavesAreCarvedWithout)
{
    OpenGround(32, 32);
    // The horizon is moved after OpenGround, which has just set it to 0. Row 8 in cells is row 4
    // in background cells.
    world.SetHorizonRow(8);
    WorldArea queen;
    queen.name = String("beetles_queen_main");
    // The box centre is cell (16, 22), which halves to background cell (8, 11), the record checked
    // below.
    queen.box.SetMinMax(vec2f(14.0f, 20.0f), vec2f(18.0f, 24.0f));
    world.GetAreas().push_back(queen);
    world.CarveBackgroundCaves();
    EXPECT_EQ(Record(8, 11).open, 1) << "the queen's cave at her area's centre";
    // Record row 14 lies below the horizon, where the fill would have replaced the 7 had there
    // been a set to fill from.
    EXPECT_EQ(Record(0, 14).backgroundId, 7) << "no sets: the fill is skipped";
    EXPECT_EQ(world.GetParallaxRegions().size(), 1u);

    OpenGround(32, 32);
    world.SetHorizonRow(8);
    // A set that requires and excludes nothing supplies the fill, and either of its two ids may
    // land in a record.
    world.GetBackgroundSets() = {{{40, 41}, 0, 0}};
    world.CarveBackgroundCaves();
    for (int32_t by = 0; by < 16; ++by)
    {
        const BackgroundCell& record = Record(3, by);
        if (by < 4)
            EXPECT_EQ(record.backgroundId, 7) << "above the horizon: row " << by;
        else
            EXPECT_TRUE(record.backgroundId == 40 || record.backgroundId == 41) << "row " << by;
    }
    // Filling only swaps the tile id. The record stays closed and keeps its black colour, unlike a
    // carved one, which is open and white.
    EXPECT_EQ(Record(3, 8).open, 0);
    EXPECT_EQ(Record(3, 8).colour, 0xFF000000u);
}

TEST_F(WorldBackgroundsTest, TheSkyPassClipsEachParallaxZoneInViewThenTheSkyAboveTheHorizon)
{
    RecordingRenderEngine recording;
    // All drawing goes to the recorder from here on, so the test can read back the order of the
    // calls.
    engSetEngine(&recording);
    recording.AddPicture(u"gfx/rock", 40, 40);
    recording.existing.insert(u"gfx/rock.png");
    OpenGround(32, 32);
    const int32_t cs = world.GetCellSize();
    world.SetScreenSize(400, 300);
    world.SetCameraOffset(0.0f, 0.0f);
    Scale::Instance()->SetIndex(0);
    // The view is worked out from the screen size, camera and scale set just above, and DrawSky
    // skips zones by it, so this has to come after them and before the drawing.
    world.UpdateView();
    scenerytest::Element sets(R"(<parallax><item><layer file="gfx/rock" factor="0" /></item></parallax>)");
    Parallax::Instance()->LoadSets(sets.Get());
    BBox near, far;
    near.SetMinMax(vec2f(1.0f, 1.0f), vec2f(5.0f, 4.0f));
    far.SetMinMax(vec2f(300.0f, 300.0f), vec2f(304.0f, 303.0f));
    // The zone out of view comes first, so the test also shows that skipping it does not end the
    // pass over the zones.
    world.GetParallaxRegions() = {far, near};
    world.DrawSky();

    std::vector<std::string> calls;
    // Clip calls are kept whole because their numbers are compared. Draw calls are cut to 23
    // characters, the length of the name DrawQuadTexturedColored, so their coordinates do not
    // matter here.
    for (const std::string& call : recording.calls)
        if (call.rfind("SetClipRect", 0) == 0 || call.rfind("DrawQuadTexturedColored", 0) == 0)
            calls.push_back(call.substr(0, call.rfind("SetClipRect", 0) == 0 ? std::string::npos : 23));
    auto clip = [](int x, int y, int w, int h) {
        return "SetClipRect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
               std::to_string(h);
    };
    // The near zone runs from cell (1, 1) to (5, 4), which gives a clip at one cell size and 4 x 3
    // cells large. A clip of zeros follows each part, so no zone's rectangle is left in force for
    // what is drawn next.
    const std::vector<std::string> expected = {clip(cs, cs, 4 * cs, 3 * cs), "DrawQuadTexturedColored",
                                               clip(0, 0, 0, 0),
                                               // The horizon row 0: the sky ends under the first row.
                                               clip(0, 0, 400, cs), clip(0, 0, 0, 0)};
    EXPECT_EQ(calls, expected) << "the zone far out of view is skipped";
    // The fixture's engine is put back before the local recorder goes out of scope, or the engine
    // pointer would outlive it.
    engSetEngine(&engine);
    Scale::ReleaseInstance();
}

TEST_F(WorldBackgroundsTest, AZoneDrawsWithItsOwnSetNumberAndOneWithoutDrawsWithItsPlace)
{
    RecordingRenderEngine recording;
    engSetEngine(&recording);
    recording.AddPicture(u"gfx/rock", 40, 40);
    recording.existing.insert(u"gfx/rock.png");
    OpenGround(32, 32);
    world.SetScreenSize(400, 300);
    world.SetCameraOffset(0.0f, 0.0f);
    Scale::Instance()->SetIndex(0);
    world.UpdateView();
    // Two sets that apply everywhere, told apart by their drawing colour.
    scenerytest::Element sets(R"(<parallax>
        <item><layer file="gfx/rock" factor="0" color="255|0|0|255" /></item>
        <item><layer file="gfx/rock" factor="0" color="0|0|255|255" /></item></parallax>)");
    Parallax::Instance()->LoadSets(sets.Get());
    BBox zone;
    zone.SetMinMax(vec2f(1.0f, 1.0f), vec2f(5.0f, 4.0f));
    // Draws the sky and names each quad by its colour. The attribute is written red, green, blue,
    // alpha, while the recorded call has alpha first: 255|0|0|255 appears as FFFF0000. A call with
    // neither colour is returned whole, so a mismatch prints it.
    auto drawnColours = [&]() {
        // The recorder keeps adding to its list, so without this the quads of earlier drawings
        // would be counted again.
        recording.calls.clear();
        world.DrawSky();
        std::vector<std::string> colours;
        for (const std::string& call : recording.calls)
            if (call.rfind("DrawQuadTexturedColored", 0) == 0)
                colours.push_back(call.find("FF0000FF") != std::string::npos   ? "blue"
                                  : call.find("FFFF0000") != std::string::npos ? "red"
                                                                               : call);
        return colours;
    };
    // A zone read from a world file (no number of its own) draws with its place; zones added
    // with a number draw with that number, whatever their place.
    world.GetParallaxRegions() = {zone};
    EXPECT_EQ(drawnColours(), (std::vector<std::string>{"red"}));
    // The zone lands in place 1, where drawing by place would give blue. Its own number 0 gives
    // red.
    world.AddParallaxRegion(zone, 0);
    EXPECT_EQ(world.GetParallaxRegionSet(0), 0);
    EXPECT_EQ(world.GetParallaxRegionSet(1), 0);
    EXPECT_EQ(drawnColours(), (std::vector<std::string>{"red", "red"})) << "the second zone keeps set 0";
    // Clearing the list has to drop the numbers along with the zones, as the next zone added to
    // place 0 must draw with set 1.
    world.GetParallaxRegions().clear();
    world.AddParallaxRegion(zone, 1);
    // The number wraps round the count of sets: 2 modulo 2 is 0, hence red. Drawing by place would
    // give red then blue, the reverse of what is expected.
    world.AddParallaxRegion(zone, 2);
    EXPECT_EQ(drawnColours(), (std::vector<std::string>{"blue", "red"})) << "set 2 of two is set 0";
    engSetEngine(&engine);
    Scale::ReleaseInstance();
}

TEST_F(WorldBackgroundsTest, AnIceCaveOfAPlayerAgainstPlayerLevelIsThreeCavesAndOneOtherwise)
{
    // "pvp" is a key a level has or not, its value unread: both forms count as a war level.
    const struct
    {
        const char* params;
        size_t caves;
    } rows[] = {{"", 1}, {"<pvp/>", 3}, {"<pvp value=\"1\"/>", 3}};
    for (const auto& row : rows)
    {
        // The same file is rewritten for each row, and the new configuration then reads that row's
        // params.
        dir.Write("levels/war.xml", std::string("<level name=\"war\"><params>") + row.params + "</params></level>");
        new LevelConfig(String("levels/war.xml"));
        OpenGround(64, 32);
        WorldArea cave;
        cave.name = String("iceCave");
        // The centre is cell (32, 16), the middle of the grid, so there is ground on all sides for
        // more than one cave.
        cave.box.SetMinMax(vec2f(30.0f, 14.0f), vec2f(34.0f, 18.0f));
        world.GetAreas().push_back(cave);
        world.CarveBackgroundCaves();
        // Each carved cave leaves one region, so the number of regions stands for the number of
        // caves.
        EXPECT_EQ(world.GetParallaxRegions().size(), row.caves) << "level params \"" << row.params << "\"";
        // Both the level and the areas are dropped between rows. A second ice cave left in the
        // list would raise the next count.
        LevelConfig::ReleaseInstance();
        world.GetAreas().clear();
    }
}

TEST_F(WorldBackgroundsTest, ACarvedCaveNumbersItsZoneAndReceivedBackgroundsSurviveOneCarving)
{
    OpenGround(32, 32);
    ASSERT_TRUE(world.CarveBackgroundCave(CellPos{4, 4}, 6, 100.0f, false, false));
    ASSERT_TRUE(world.CarveBackgroundCave(CellPos{12, 12}, 6, 100.0f, false, false));
    EXPECT_EQ(world.GetParallaxRegionSet(0), 0);
    EXPECT_EQ(world.GetParallaxRegionSet(1), 1);

    // A host's backgrounds and zones: the ready step's carving keeps them once.
    const std::vector<BackgroundCell> cells = world.GetBackgroundCells();
    world.GetParallaxRegions().clear();
    BBox zone;
    zone.SetMinMax(vec2f(2.0f, 3.0f), vec2f(6.0f, 9.0f));
    // The number 5 differs from the zone's place 0, so finding it afterwards proves that the
    // number itself was kept.
    world.AddParallaxRegion(zone, 5);
    // Arms the exception for one carving only: the first CarveBackgroundCaves uses it up, and the
    // second clears the zone.
    world.KeepReceivedBackgrounds();
    world.CarveBackgroundCaves();
    ASSERT_EQ(world.GetParallaxRegions().size(), 1u);
    EXPECT_EQ(world.GetParallaxRegions()[0].GetMin(), zone.GetMin());
    EXPECT_EQ(world.GetParallaxRegionSet(0), 5);
    ASSERT_EQ(world.GetBackgroundCells().size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i)
    {
        const BackgroundCell& kept = world.GetBackgroundCells()[i];
        ASSERT_TRUE(kept.backgroundId == cells[i].backgroundId && kept.colour == cells[i].colour &&
                    kept.open == cells[i].open)
            << "background cell " << i << " is the host's";
    }
    // The next carving is this world's own again: without areas it leaves no zone.
    world.CarveBackgroundCaves();
    EXPECT_TRUE(world.GetParallaxRegions().empty());
    // A new world forgets that its backgrounds were received.
    world.KeepReceivedBackgrounds();
    // Clearing the contents must also disarm the exception. Had it survived, the zone added below
    // would still be there after the carving.
    world.ClearContents();
    OpenGround(32, 32);
    world.AddParallaxRegion(zone, 5);
    world.CarveBackgroundCaves();
    EXPECT_TRUE(world.GetParallaxRegions().empty());
}
