// The World script type and the recipe and resource functions, on a small world with the grid
// tests' block types and a recipe.
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/DropRecipeOnDieBehaviour.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/lua/GenerateScript.h"
#include "Source/Game/lua/LuaGameScript.h"
#include "Source/Game/lua/LuaLog.h"
#include "Source/Game/lua/LuaState.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "tests/Game/world/GridTable.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Runs Lua text against a small painted world and compares what it printed, or what it left in the
// world, with expected values. SetUp loads the data tables, paints the grid and makes a global
// `world` handle in a fresh LuaState. Run and Print then execute text there and cut the new lines
// out of lua.log, so script output and script errors reach a test by the same path. The world, the
// running mod's name and the singletons are shared state that TearDown clears. A derived fixture
// switches off the scroll resource through WithScrolls.
class LuaWorldTest : public worldtest::WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        // WithScrolls is virtual and is called from SetUp, not from a constructor, so a derived
        // fixture's override already takes effect here.
        Resources(std::string(WithScrolls() ? R"(<resource name="recipe"/>)" : "") +
                  R"(<resource name="chair"/><resource name="leg"/><resource name="stone"/>)");
        // The stone block comes on top of the shared grid blocks because the sample script mod
        // builds its tower and porch from it.
        Blocks(std::string(worldtest::kGridBlocks) + R"(<block name="stone"/>)");
        // Both recipes produce the chair, so a test tells them apart by recipe name, not by
        // product. The bench recipe gives the fixture without scrolls one of its own to open.
        dir.Write("data/recipes.xml", R"(<recipes><recipe name="chair" produce="chair" ingredients="leg-2"/>
                                             <recipe name="bench" produce="chair" ingredients="leg-1"/></recipes>)");
        // Recipes name resources as product and ingredients, so the resource table is loaded
        // before them.
        world.LoadVoduvResources(String("data/voduv_resources.xml"));
        world.LoadRecipes(String("data/recipes.xml"));
        dir.Write("data/items.xml", R"(<items><item name="brazier"/></items>)");
        world.LoadItems(String("data/items.xml"));
        world.LoadBlocks(String("data/blocks.xml"), String(), 0);
        world.ClearContents();
        // The pointer is not kept: TearDown finds the object again through InstanceIfExists and
        // deletes it there.
        new GameObjectManager();
        StartNewLuaLogRun();
        // An empty name means that scripts run as the base game's own. A name left over from an
        // earlier test would send putRoom to that mod's levels folder.
        CurrentScriptMod.clear();
        // Rows of the world, top first: "#" rock, "l" ladder, "w" a wall behind, "." empty.
        Paint({"......", ".#..l.", "w#....", "######"});
        // The state is made last, over a finished world. The global handle stays usable when a
        // test paints the world again, as the putRoom test does for each of its cases.
        lua = std::make_unique<LuaState>();
        lua->RegisterWorldUsertype();
        lua->RunString("world = World.new()");
    }
    // Takes things down in roughly the reverse order of SetUp: the Lua state goes first, while the
    // world its handles refer to still exists, and the base fixture goes last.
    void TearDown() override
    {
        lua.reset();
        CurrentScriptMod.clear();
        // InstanceIfExists does not create a manager just to delete it, and deleting a null
        // pointer does nothing, so this also holds when none is left.
        delete GameObjectManager::InstanceIfExists();
        LevelConfig::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // Makes the world as large as the drawing and fills it from the characters. The first row sets
    // the width for all, so there must be at least one row and no row may be longer than the
    // first.
    void Paint(const std::vector<std::string>& rows)
    {
        // Four rows of six characters give a world 6 wide and 4 high, which is the "6.00,4.00" the
        // size queries expect.
        world.Create(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
            {
                WorldCell* cell = world.GetCell(static_cast<int32_t>(x), static_cast<int32_t>(y));
                // A "." writes no block index, so an empty cell relies on Create having left both
                // layers at -1. The putRoom test depends on this too: a repainted world must not
                // show the room stamped before.
                cell->flags = 0;
                const char c = rows[y][x];
                if (c == '#')
                    cell->front = Index("rock");
                if (c == 'l')
                    cell->front = Index("ladder");
                if (c == 'w')
                    cell->back = Index("wall");
            }
    }
    // Looks the id up by name at each call, so expected values follow the block table instead of
    // repeating numbers from it.
    int16_t Index(const char* name) { return static_cast<int16_t>(Block(name).id); }
    // Whether the resources hold the "recipe" resource of the scrolls.
    virtual bool WithScrolls() const { return true; }

    // Reads the whole log again at each call, so it sees whatever has been written up to now.
    // Callers that want only their own output must remember the count from before.
    Lines LogLines() const
    {
        Lines lines;
        const std::string text = testsupport::ReadFile(dir / "lua.log");
        size_t start = 0;
        // A line counts once its newline is there: "a\nb\nc" gives "a" and "b", and the unfinished
        // "c" is dropped.
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }
    // What the text printed, one line a print; a failure's first line instead.
    Lines Run(const std::string& text, LuaState* in = nullptr)
    {
        const size_t before = LogLines().size();
        (in ? in : lua.get())->RunString(text);
        const Lines lines = LogLines();
        Lines out(lines.begin() + static_cast<long>(before), lines.end());
        // rfind with position 0 matches at the start only, so this asks whether the first new line
        // begins with "sol: ". What follows such a line is cut off, which leaves one line to
        // compare for a failure.
        if (!out.empty() && out[0].rfind("sol: ", 0) == 0)
            out.resize(1);
        return out;
    }
    // Wraps the expression in print, which joins its arguments without a separator: three results
    // of -1 come out as "-1-1-1". Tests add ' ' where a gap matters. Booleans go through tostring,
    // since print writes nothing for a bare one.
    std::string Print(const std::string& expression) { return Lines1(Run("print(" + expression + ")")); }
    // Returns the single line, or a text such as "<0 lines>" when there are none or several. The
    // comparison in the test then fails with a readable value instead of indexing an empty vector.
    static std::string Lines1(const Lines& lines)
    {
        return lines.size() == 1 ? lines[0] : "<" + std::to_string(lines.size()) + " lines>";
    }

    std::unique_ptr<LuaState> lua;
};

// Covers the read-only calls, first on the world as painted and then after the home, the shop, the
// horizon and the planet have been set from C++.
TEST_F(LuaWorldTest, QueriesWithNamesAndCellsThatMatchNothing)
{
    const std::string rock = std::to_string(Index("rock"));
    const std::string wall = std::to_string(Index("wall"));
    // Fractional coordinates are cut toward zero: (1.9, 1.4) is cell (1, 1), and -0.5 becomes
    // column 0, so it still finds the floor, while -1.5 becomes -1 and lies outside. Coordinates
    // given as strings are not read as numbers: cell (1, 1) holds rock, yet ('1', '1') answers -1.
    // The surface is the row above the first rock: column 1 has rock from row 1 and gives 0,
    // column 0 has its floor at row 3 and gives 2. Columns outside the world give the last row, 3.
    struct Case
    {
        std::string expression;
        std::string printed;
    } cases[] = {
        {"world:getSize()", "6.00,4.00"},
        {"world:findBlockId('rock'), ' ', world:findBlockId('ROCK')", rock + " " + rock},
        {"world:findBlockId('no_such_block'), world:findBlockId(''), world:findBlockId()", "-1-1-1"},
        {"world:getBlock(1.9, 1.4, true)", rock},
        {"world:getBlock(-0.5, 3, true)", rock},
        {"world:getBlock(0, 2, false), ' ', world:getBlock(0, 2, true)", wall + " -1"},
        {"world:getBlock(1, 4, true), world:getBlock(-1.5, 0, true), world:getBlock(6, 0, true)", "-1-1-1"},
        {"world:getBlock('1', '1', true)", "-1"},
        {"world:searchSurfaceY(1), ' ', world:searchSurfaceY(0), ' ', world:searchSurfaceY(2.6)", "0 2 2"},
        {"world:searchSurfaceY(-3), ' ', world:searchSurfaceY(99)", "3 3"},
        {"tostring(world:checkBlockProperty('ladder', 4, 1)), tostring(world:checkBlockProperty('LADDER', 4.7, 1.2))",
         "truetrue"},
        {"tostring(world:checkBlockProperty('ladder', 1, 1)), tostring(world:checkBlockProperty('no_prop', 4, 1))",
         "falsefalse"},
        {"world:getHomePosition(), ' ', world:getShopPosition()", "0.00,0.00 0.00,0.00"},
        {"world:getPlanetId()", "-1"},
        {"world:getPlanet() == ''", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Print(c.expression), c.printed) << c.expression;

    // The coast's column is the second component of the configured pair, and its row is the
    // horizon row. Both are read here because the fixture sets neither.
    const std::string coast = std::to_string(LevelConfig::Instance()->GetVec2i("params/coastline").y) + ".00,";
    EXPECT_EQ(Print("world:getCoastPosition()"), coast + std::to_string(world.GetHorizonRow()) + ".00");
    // The planet is set as a hash, and the script gets its name back as text.
    LevelConfig::Instance()->SetPlanetType(HashString("ice_moon"));
    EXPECT_EQ(Print("world:getPlanet()"), "ice_moon");
    // The handle was made in SetUp, before these changes, so the new answers show that it reads
    // the world at each call and keeps no copy.
    world.SetHomeCell(CellPos{3, 2});
    world.SetShopCell(CellPos{5, 1});
    world.SetHorizonRow(2);
    EXPECT_EQ(Print("world:getHomePosition(), ' ', world:getShopPosition(), ' ', world:getCoastPosition()"),
              "3.00,2.00 5.00,1.00 " + coast + "2.00");
}

// Each case writes through the script and then reads both layers from C++, so a write that reached
// the wrong layer would show up as well.
TEST_F(LuaWorldTest, SetAndRemoveBlocksInBothLayers)
{
    const int32_t rock = Index("rock");
    const int32_t wall = Index("wall");
    // The last argument picks the layer, true for the front and false for the back. An id of -1
    // empties the layer; -2 and 9999 leave an empty cell empty. Coordinates are cut, so 2.9 is
    // column 2, while the block id 2.5 rounds to 3. The writes at (9, 9) and (-3, 0) are followed
    // by a look at (0, 0), which would be filled if a negative column were pulled back to the
    // edge.
    struct Case
    {
        const char* text;
        CellPos cell;
        int32_t front;
        int32_t back;
    } cases[] = {
        {"world:setBlock(2.9, 0.2, world:findBlockId('rock'), true)", {2, 0}, rock, -1},
        {"world:setBlock(1, 1, -1, true)", {1, 1}, -1, -1},
        {"world:setBlock(3, 0, world:findBlockId('wall'), false)", {3, 0}, -1, wall},
        {"world:setBlock(0, 2, -1, false)", {0, 2}, -1, -1},
        {"world:setBlock(5, 0, -2, true); world:setBlock(5, 0, -2, false)", {5, 0}, -1, -1},
        {"world:setBlock(5, 0, 9999, true); world:setBlock(5, 0, 9999, false)", {5, 0}, -1, -1},
        {"world:setBlock(5, 0, 2.5, true)", {5, 0}, 3, -1}, // an integer argument rounds half away from zero
        {"world:setBlock(9, 9, 1, true); world:setBlock(-3, 0, 1, true)", {0, 0}, -1, -1},
        {"world:removeBlock(1, 2, true)", {1, 2}, -1, -1},
        {"world:setBlock(3, 1, world:findBlockId('wall'), false); world:removeBlock(3, 1, false)", {3, 1}, -1, -1},
    };
    // The world is not painted again between cases, so their order matters: cell (5, 0) must stay
    // empty through the refused ids before the rounding case fills it.
    for (const Case& c : cases)
    {
        // An empty result means that nothing was printed and no error was logged: refused ids and
        // cells outside the world are passed over silently.
        EXPECT_EQ(Run(c.text), Lines{}) << c.text;
        EXPECT_EQ(world.GetFrontBlockIndex(c.cell.x, c.cell.y), c.front) << c.text;
        EXPECT_EQ(world.GetBackBlockIndex(c.cell.x, c.cell.y), c.back) << c.text;
    }
}

// The cases build on each other in one world. Writing 2.9 twice gives 2 both times, where adding
// would give 4.
TEST_F(LuaWorldTest, WaterIsSetNotAddedAndKeepsItsFloor)
{
    // Levels are held between 0 and 5 and lose their fraction: 7 becomes 5, 2.9 becomes 2 and -4
    // becomes 0. The case with an empty text runs nothing new; it reads a second cell after the
    // calls of the case before it.
    struct Case
    {
        const char* text;
        CellPos cell;
        int32_t level;
    } cases[] = {
        {"world:addWater(0, 0, 7)", {0, 0}, 5},
        {"world:addWater(0, 0, 2.9)", {0, 0}, 2},
        {"world:addWater(0, 0, 2.9)", {0, 0}, 2},
        {"world:addWater(0, 0, 0)", {0, 0}, 0},
        {"world:addWater(0.5, 1.9, 3)", {0, 1}, 3},
        {"world:addWater(3, 1, -4)", {3, 1}, 0},
        {"world:setWaterDeadline(10.8); world:addWater(2, 3, 5); world:addWater(2, 2, 5); world:addWater(2, 1, 5)",
         {2, 1},
         0},
        {"", {2, 2}, 0},
        {"world:addWater(2, 0, 5)", {2, 0}, 5},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Run(c.text), Lines{}) << c.text;
        EXPECT_EQ(Water::GetWaterLevel(world, c.cell), c.level) << c.text << " at " << c.cell.x << "," << c.cell.y;
    }
    // The deadline is cut as well, from 10.8 to 10.
    EXPECT_EQ(Water::For(world).GetDeadline(), 10);
    EXPECT_EQ(Water::GetWaterLevel(world, CellPos{2, 3}), 0);
    // Water outside the world is ignored without an error. The bad deadline is not ignored: it
    // replaces the 10 from before, as the next check shows.
    EXPECT_EQ(Run("world:addWater(99, 0, 5); world:setWaterDeadline('x')"), Lines{});
    EXPECT_EQ(Water::For(world).GetDeadline(), 0) << "a non-number is 0";
}

// Covers how handles are made and compared, what a script may add to them, and the errors for
// calls made with "." where ":" is needed.
TEST_F(LuaWorldTest, HandlesAndCallsWithoutAHandle)
{
    // World:new() passes the type itself as first argument and is accepted like World.new(). Every
    // call makes a separate handle, so two of them are unequal although they reach the same world.
    // A function added to World is found through a handle made earlier, but assigning a field on a
    // handle fails. Reading an unknown field gives nil, which prints as nothing.
    struct Case
    {
        const char* expression;
        const char* printed;
    } cases[] = {
        {"World:new():getSize()", "6.00,4.00"},
        {"tostring(World.new() == World.new()), tostring(world == world)", "falsetrue"},
        {"World.new().nothing", ""},
        {"(function() World.extra = function(self) return 'joined' end return world:extra() end)()", "joined"},
        {"tostring(pcall(function() world.field = 1 end))", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Print(c.expression), c.printed) << c.expression;

    // The first two entries fail in the constructor's argument matching. The others lack a World
    // in first place: world.setBlock(1, 1, 1, true) passes the number 1 there, and the putRoom
    // case passes a Vector, so an object of another type is refused too.
    const struct
    {
        const char* text;
        const char* message;
    } errors[] = {
        {"World.new(5)", "sol: no matching function call takes this number of arguments and the specified types"},
        {"World.new(World, 1)", "sol: no matching function call"},
        {"World.getSize()", "'getSize' needs a World as its first argument"},
        {"World.getBlock(1, 1, true)", "'getBlock' needs a World as its first argument"},
        {"world.setBlock(1, 1, 1, true)", "'setBlock' needs a World as its first argument"},
        {"World.putRoom(Vector.new(), 'a', 1, 1, 0, 0, false)", "'putRoom' needs a World as its first argument"},
    };
    for (const auto& e : errors)
    {
        const std::string line = Lines1(Run(e.text));
        // Only the prefix and the telling part of the message are compared, so the wording around
        // them may differ.
        EXPECT_EQ(line.rfind("sol: runtime error: ", 0), 0u) << e.text << ": " << line;
        EXPECT_NE(line.find(e.message), std::string::npos) << e.text << ": " << line;
    }
}

// Unknown and missing names must do nothing and log nothing. Known names are then used in other
// letter cases to show that the lookup ignores case.
TEST_F(LuaWorldTest, ItemsCreaturesAndResourcesByNamesThatMatchNothing)
{
    // Counts are compared with this starting value, so the test does not depend on how many
    // entities the world begins with.
    const size_t entities = world.GetItemEntities().size();
    EXPECT_EQ(Run("world:instance('no_such_item', 1, 1); world:spawn('no_such_kind', 1, 1); "
                  "world:disallowResource('no_such_resource'); world:instance(); world:spawn()"),
              Lines{});
    EXPECT_EQ(world.GetItemEntities().size(), entities);

    EXPECT_EQ(Run("world:instance('BRAZIER', 3.7, 1.2)"), Lines{});
    ASSERT_EQ(world.GetItemEntities().size(), entities + 1) << "an item by its name in any case";
    // The position (3.7, 1.2) is cut to cell (3, 1), as in the block calls.
    EXPECT_EQ(world.GetItemEntities().back()->GetCellPos(), vec2i(3, 1));

    // The record found here is the one the script changes, so the same pointer shows the stock
    // after each call.
    VoduvResource* stone = VoduvResource::FindByName(HashString("stone"));
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(Run("addResource('STONE', 2.6)"), Lines{});
    EXPECT_EQ(stone->GetStockCount(), 3) << "an integer argument rounds";
    // Taking 5 from a stock of 3 is refused as a whole and not cut down to what is there;
    // otherwise the stock would be 0 afterwards.
    EXPECT_EQ(Run("addResource('stone', 0); addResource('stone', -5); addResource('nothing', 4); addResource()"),
              Lines{});
    EXPECT_EQ(stone->GetStockCount(), 3) << "refused changes leave the stock";
    // A withdrawal the stock can cover goes through: 3 less 2 leaves 1.
    EXPECT_EQ(Run("addResource('stone', -2)"), Lines{});
    EXPECT_EQ(stone->GetStockCount(), 1);
    EXPECT_EQ(Run("world:disallowResource('Stone'); addResource('stone', 4)"), Lines{});
    EXPECT_EQ(stone->enabled, 0);
    EXPECT_EQ(stone->GetStockCount(), 1) << "a disallowed resource takes no stock";
}

// Dropping a scroll also enables its recipe, and that is what stops a second scroll for the same
// recipe.
TEST_F(LuaWorldTest, RecipeScrollsOpenTheirRecipeOnceAndDropAtTheCellCentre)
{
    Recipe* chair = world.FindRecipe(HashString("chair"));
    ASSERT_NE(chair, nullptr);
    // The positions checked below are in world units and hold for this cell size only.
    ASSERT_EQ(world.GetCellSize(), 40);
    EXPECT_EQ(Run("spawnRecipeScroll('CHAIR', 2.5, 3)"), Lines{});
    ASSERT_EQ(world.GetDroppedEntities().size(), 1u);
    const DynamicEntity* scroll = world.GetDroppedEntities()[0].Get();
    EXPECT_EQ(scroll->GetResource(), world.FindResourceIndex(HashString("recipe")));
    // The scroll carries the recipe's index as its variant, which ties a generic "recipe" item to
    // one particular recipe.
    EXPECT_EQ(scroll->GetVariant(), chair->index);
    EXPECT_EQ(scroll->GetRestState(), DropRecipeOnDieBehaviour::kScrollDropMode);
    EXPECT_TRUE(scroll->IsMarked());
    const vec2f at = scroll->GetTransform()->GetPosition();
    // Half a cell is added to the given position and the fraction is kept: (2.5 + 0.5) * 40 is 120
    // and (3 + 0.5) * 40 is 140. Cutting 2.5 to 2 first would give 100.
    EXPECT_EQ(at.x, 120.0f);
    EXPECT_EQ(at.y, 140.0f);
    // The recipe is enabled as soon as the scroll drops; nothing has picked it up yet.
    EXPECT_TRUE(chair->enabled);

    EXPECT_EQ(Run("spawnRecipeScroll('chair', 1, 1); spawnRecipeScroll('no_such_recipe', 1, 1); spawnRecipeScroll()"),
              Lines{});
    EXPECT_EQ(world.GetDroppedEntities().size(), 1u) << "an enabled recipe or an unknown name drops nothing";
    EXPECT_EQ(Run("openRecipe('no_such_recipe'); openRecipe()"), Lines{});
}

// Saves a small room as a level file in a mod's folder, then stamps it into an empty world with
// different anchors and file names and looks for its ladder.
TEST_F(LuaWorldTest, PutRoomStampsARoomOfTheRunningModByItsAnchor)
{
    // A room 11 cells wide and 3 high: a floor of rock, a ladder in its middle column. Written from
    // this world, so that the file names this world's block types.
    Paint({"...........", ".....l.....", "###########"});
    // The bounds are computed before saving because the anchor is measured on the rows and columns
    // in use, and the top row of this room is empty.
    world.ComputeUsedBounds();
    std::filesystem::create_directories(dir / "mods/Castle/levels");
    ASSERT_TRUE(world.SaveToFile("mods/Castle/levels/room.map"));
    // Where the room's ladder lands, or (-1, -1) when no ladder is in the world.
    const auto ladder = [&] {
        // Goes row by row from the top and returns the first ladder. The world is captured by
        // reference, so every call searches what is painted at that moment.
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                if (world.GetFrontBlockIndex(x, y) == Index("ladder"))
                    return CellPos{x, y};
        return CellPos{-1, -1};
    };
    // putRoom looks for the file in the levels folder of the mod named here.
    CurrentScriptMod = "Castle";
    // With anchor 0 the middle of the room lands on column 15. With 1 its left edge does, which
    // moves the ladder 5 columns right to 20; with -1 its right edge does, which moves it to 10. A
    // missing file, a name climbing out with "..", an absolute path and a call without arguments
    // stamp nothing.
    struct Case
    {
        const char* text;
        CellPos ladder;
    } cases[] = {
        {"world:putRoom('room.map', 15, 6, 0, 0, false)", {15, 6}},
        {"world:putRoom('room.map', 15.9, 6.2, 1, 1, false)", {20, 6}}, // the used rows 1 and 2 halve to 0
        {"world:putRoom('room.map', 15, 6, -1, -1, false)", {10, 6}},
        {"world:putRoom('missing.map', 15, 6, 0, 0, false)", {-1, -1}},
        {"world:putRoom('../Castle/levels/room.map', 15, 6, 0, 0, false)", {-1, -1}},
        {"world:putRoom('/work/mods/Castle/levels/room.map', 15, 6, 0, 0, false)", {-1, -1}},
        {"world:putRoom()", {-1, -1}},
    };
    for (const Case& c : cases)
    {
        // A fresh empty world for each case, 30 wide and 12 high; otherwise a room from the
        // previous case could be found when this one stamps nothing.
        Paint(std::vector<std::string>(12, std::string(30, '.')));
        EXPECT_EQ(Run(c.text), Lines{}) << c.text;
        const CellPos at = ladder();
        EXPECT_EQ(at.x, c.ladder.x) << c.text;
        EXPECT_EQ(at.y, c.ladder.y) << c.text;
        if (at.x >= 0)
        {
            // The floor reaches 5 columns to either side of the ladder, one row lower. For the
            // first case that is columns 10 to 20 of row 7, and column 21 must still be empty, so
            // the room is neither shifted nor widened.
            EXPECT_EQ(world.GetFrontBlockIndex(at.x - 5, at.y + 1), Index("rock")) << c.text;
            EXPECT_EQ(world.GetFrontBlockIndex(at.x + 5, at.y + 1), Index("rock")) << c.text;
            EXPECT_EQ(world.GetFrontBlockIndex(at.x + 6, at.y + 1), -1) << c.text;
        }
    }
    CurrentScriptMod.clear();
    Paint(std::vector<std::string>(12, std::string(30, '.')));
    EXPECT_EQ(Run("world:putRoom('room.map', 15, 6, 0, 0, false)"), Lines{});
    EXPECT_EQ(ladder().x, -1) << "the base game's script reads the game's own levels folder";
}

// Breaks blocks from C++ and from a script, and checks which position the type's snippet sees each
// time.
TEST_F(LuaWorldTest, ABrokenBlockRunsItsTypesCrashSnippetAtItsCell)
{
    LuaGameScript& host = *LuaGameScript::Instance();
    host.Load();
    // The snippet belongs to the block type, so every rock broken from now on runs it until the
    // test clears it.
    Block("rock").crashScript = "print('rock broke at ', getEventPosition())";
    world.CrashBlock(1, 2, -1, 0, 0, false, true);
    EXPECT_EQ(world.GetFrontBlockIndex(1, 2), -1);
    EXPECT_EQ(LogLines().back(), "rock broke at 1.00,2.00");

    // A script that breaks a block runs the snippet inside its own call.
    EXPECT_EQ(Run("World.new():removeBlock(1, 1, true); print('after ', getEventPosition())", host.GetState()),
              (Lines{"rock broke at 1.00,1.00", "after 1.00,1.00"}));

    // A type without a snippet runs nothing and leaves the position.
    Block("rock").crashScript.clear();
    world.CrashBlock(2, 3, -1, 0, 0, false, true);
    EXPECT_EQ(world.GetFrontBlockIndex(2, 3), -1);
    // Still the cell of the previous break and not (2, 3): the position changes only when a
    // snippet runs.
    EXPECT_EQ(host.GetEventPosition(), vec2f(1.0f, 1.0f));
    // Released inside the test, while the world and the object manager it was used with still
    // exist.
    LuaGameScript::ReleaseInstance();
}

// Installs the sample mod from the source tree and runs both of its stages, generation and then
// the level's own start.
TEST_F(LuaWorldTest, TheSampleScriptModBuildsItsTowerAndItsPorch)
{
    const char* source = std::getenv("QM_SOURCE_DIR");
    // Stops here when the variable is not set, since a path must not be built from a null pointer.
    ASSERT_NE(source, nullptr);
    std::filesystem::create_directories(dir / "mods");
    std::filesystem::copy(std::filesystem::path(source) / "tests/Game/lua/script_mod", dir / "mods/stone_porch",
                          std::filesystem::copy_options::recursive);
    // The list names the folder just copied and marks it enabled. It is written before the mod
    // list is cleared, so the list can be read anew from it.
    dir.Write("mods/mods.txt", "0;stone_porch;enabled\n");
    ModSystem::ClearModList();
    // Ground on row 5 of a 20 x 8 world, the home on it at column 2.
    std::vector<std::string> rows(8, std::string(20, '.'));
    rows[6] = rows[7] = std::string(20, '#');
    Paint(rows);
    world.SetHomeCell(CellPos{2, 5});
    const int32_t stone = Index("stone");

    // The tower is five blocks high, rows 1 to 5, and stands on the ground at row 6. Row 0 is
    // checked afterwards to show that it stops there.
    RunGenerateScript(world);
    for (int32_t y = 1; y <= 5; ++y)
        EXPECT_EQ(world.GetFrontBlockIndex(10, y), stone) << "the tower at row " << y;
    EXPECT_EQ(world.GetFrontBlockIndex(10, 0), -1);
    EXPECT_EQ(LogLines().back(), "Stone porch: a tower stands at column 10");

    LuaGameScript& host = *LuaGameScript::Instance();
    host.Load();
    EXPECT_EQ(host.GetEntries(), (Lines{"stone_porch"}));
    // The porch covers columns 4 to 7 on the home's row, so it begins two columns to the right of
    // the home at column 2.
    host.Create();
    for (int32_t x = 4; x <= 7; ++x)
        EXPECT_EQ(world.GetFrontBlockIndex(x, 5), stone) << "the porch at column " << x;
    EXPECT_EQ(LogLines().back(), "Stone porch: laid beside the home at 2.00,5.00");
    LuaGameScript::ReleaseInstance();
}

// During generation the script's home is the start object's cell if there is one, and the world's
// stored home otherwise.
TEST_F(LuaWorldTest, AGenerationScriptSeesTheStartObjectAsTheHomeBeforeTheWorldIsReady)
{
    // As the level generator leaves a new world: the start object placed, the home not set yet.
    std::filesystem::create_directories(dir / "mods/marker/scripts");
    dir.Write("mods/marker/data/voduv_resources.xml", "<resources/>");
    dir.Write("mods/marker/scripts/generate.lua",
              "function generate() print('home ', World.new():getHomePosition()) end");
    dir.Write("mods/mods.txt", "0;marker;enabled\n");
    ModSystem::ClearModList();
    // The object stands at (4, 2) while the stored home is set to (0, 0), so the printed position
    // tells which of the two was used.
    ItemEntity* start = world.CreateItemEntity(world.FindItem(HashString("brazier")), CellPos{4, 2}, nullptr, -1);
    ASSERT_NE(start, nullptr);
    world.SetStartObjectId(start->GetIdentifier());
    world.SetHomeCell(CellPos{0, 0});

    RunGenerateScript(world);
    EXPECT_EQ(LogLines().back(), "home 4.00,2.00");
    // The script is only shown the other cell; the stored home must not change with it.
    EXPECT_EQ(world.GetHomeCell(), (CellPos{0, 0})) << "the world sets its home itself when it is made ready";

    // Without a start object the script sees the home the world has.
    world.SetStartObjectId(0);
    world.SetHomeCell(CellPos{3, 1});
    RunGenerateScript(world);
    EXPECT_EQ(LogLines().back(), "home 3.00,1.00");
}

// Runs the same setup without the "recipe" resource, so that there is no item a scroll could be
// made of.
class LuaWorldWithoutScrollsTest : public LuaWorldTest
{
protected:
    bool WithScrolls() const override { return false; }
};

TEST_F(LuaWorldWithoutScrollsTest, TheRecipeOpensAndItsProductBecomesAvailableThoughNoScrollDrops)
{
    Recipe* bench = world.FindRecipe(HashString("bench"));
    ASSERT_NE(bench, nullptr);
    ASSERT_NE(bench->GetProduct(), nullptr);
    // Switched off by hand first, so that the 1 found at the end can only come from opening the
    // recipe.
    bench->GetProduct()->enabled = 0;
    // With no scroll to drop, the call still does its other work: it enables the recipe and makes
    // the product available.
    EXPECT_EQ(Run("spawnRecipeScroll('bench', 1, 1)"), Lines{});
    EXPECT_TRUE(world.GetDroppedEntities().empty());
    EXPECT_TRUE(bench->enabled);
    EXPECT_EQ(bench->GetProduct()->enabled, 1);
}
} // namespace
