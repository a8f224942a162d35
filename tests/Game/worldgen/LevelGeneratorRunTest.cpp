// The generator's run: the level description's values with their defaults and limits, the start
// band, the failures and what they leave, the mode switch, the seed and the end steps.
#include "Source/Game/hud/Messager.h"
#include "Source/Game/lua/GenerateScript.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gentest::GeneratorTest;

namespace
{
// Runs whole generations and checks what a caller sees afterwards: the return value, the status,
// the world's size, horizon and start cell, the lines on the screen and the generator's own
// records. Tables of descriptions feed good, odd and broken values through Level or straight into
// a file, and Run then makes the level's configuration current and starts a fresh generator. A
// status of 1 goes with a description that could be parsed, even when the run fails for a missing
// element, and 2 with one that could not be read. Some tests build the configuration and the
// generator by hand, where Run would hide the state being tested.
TEST_F(GeneratorTest, TheSizeAndHorizonComeFromTheLevelOrTakeTheirDefaultsAndLimits)
{
    const struct
    {
        const char* what;
        const char* attributes;
        const char* size;
        // A bad number falls back alone: 600 by 90 becomes 100 by 90, and "abc,40" becomes 100 by
        // 40, while a list of three gives 100 by 100. A horizon outside 0 to the height becomes a
        // third of the height (80 / 3 = 26), the height itself is still accepted, a missing one
        // gives 10 and a word gives 0.
        int32_t width, height, horizon;
    } cases[] = {
        {"two numbers", R"(horizont="20")", "small", 120, 80, 20},
        {"one number for both", R"(horizont="20")", "square", 150, 150, 20},
        {"no horizon attribute", "", "small", 120, 80, 10},
        {"a missing size template", R"(horizont="20")", "nothing", 100, 100, 20},
        {"a width above 500", R"(horizont="20")", "tall", 100, 90, 20},
        {"a negative width", R"(horizont="20")", "negative", 100, 90, 20},
        {"three numbers", R"(horizont="20")", "three", 100, 100, 20},
        {"a word for the width", R"(horizont="20")", "words", 100, 40, 20},
        {"a horizon below the grid", R"(horizont="81")", "small", 120, 80, 26},
        {"a negative horizon", R"(horizont="-1")", "small", 120, 80, 26},
        {"a horizon on the last row", R"(horizont="80")", "small", 120, 80, 80},
        {"a horizon that is no number", R"(horizont="high")", "small", 120, 80, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Level("sized", c.attributes, std::string("<sizeTemplate value=\"") + c.size + "\"/>");
        ASSERT_TRUE(Run("sized"));
        EXPECT_EQ(world.GetWidth(), c.width);
        EXPECT_EQ(world.GetHeight(), c.height);
        EXPECT_EQ(world.GetHorizonRow(), c.horizon);
        EXPECT_EQ(status, 1);
    }
}

TEST_F(GeneratorTest, TheStartBandIsAShareOfTheWidthOrAHalfWidthAroundTheMiddle)
{
    const struct
    {
        const char* start;
        // The width is 200 and the middle 100. "20%" is a band of 40 cells, 20 to each side, while
        // "15" is already the half width. Large values are cut to 0 and 199, text that is no
        // number counts as 0, and -5 gives a band whose left end lies beyond its right one.
        int32_t left, right;
    } cases[] = {
        {R"(startpoint="20%")", 80, 120}, {R"(startpoint="15")", 85, 115},
        {R"(startpoint="")", 100, 100},   {"", 100, 100},
        {R"(startpoint="500")", 0, 199},  {R"(startpoint="x%")", 100, 100},
        {R"(startpoint="-5")", 105, 95},  {R"(startpoint="99999999999%")", 0, 199},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.start);
        Level("band", std::string(R"(horizont="20" )") + c.start, R"(<sizeTemplate value="wide"/>)");
        ASSERT_TRUE(Run("band"));
        EXPECT_EQ(generator.GetStartBand(), std::make_pair(c.left, c.right));
        const int32_t start = world.GetStartCell().x;
        // The start column is checked against the grid and not against the band, because the band
        // of -5 is reversed and holds no column.
        EXPECT_GE(start, 0);
        EXPECT_LT(start, 200);
    }
}

TEST_F(GeneratorTest, ALevelWithoutItsLevelOrBlocksElementLeavesTheWorldAsItWas)
{
    // A good run first gives the world a known size and start cell. The first broken description
    // asks for 150 x 150, so a resize before the failure would show against the 120 kept here.
    Level("before", R"(horizont="20")", R"(<sizeTemplate value="small"/>)");
    ASSERT_TRUE(Run("before"));
    const CellPos start = world.GetStartCell();
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        {"no blocks element", R"(<level horizont="20"><params><sizeTemplate value="square"/></params></level>)"},
        {"no level element", R"(<world><blocks/></world>)"},
        {"blocks outside the level element", R"(<root><blocks/><other/></root>)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        dir.Write("levels/broken.xml", c.text);
        Messager::Clear();
        EXPECT_FALSE(Run("broken"));
        // The text is well-formed XML, so the status is that of a readable description; only the
        // return value tells of the failure.
        EXPECT_EQ(status, 1);
        EXPECT_EQ(world.GetWidth(), 120) << "not resized";
        EXPECT_EQ(world.GetStartCell(), start);
        EXPECT_TRUE(Messager::GetLines().empty()) << "no line on the screen";
    }
}

TEST_F(GeneratorTest, AnUnreadableDescriptionShowsAnErrorLineAndSetsTheStatus)
{
    Messager::Clear();
    Messager::Instance();
    // Three ways to be unreadable: an empty file, one cut off after an opening element, and text
    // that is not XML.
    for (const char* text : {"", "<level horizont=\"20\"><params>", "not xml at all <<"})
    {
        SCOPED_TRACE(text);
        dir.Write("levels/bad.xml", text);
        // Cleared in each round, so that the single line expected below comes from this run alone.
        Messager::Clear();
        EXPECT_FALSE(Run("bad"));
        EXPECT_EQ(status, 2);
        ASSERT_EQ(Messager::GetLines().size(), 1u);
        EXPECT_EQ(Messager::GetLines()[0].text, String("ERROR: While generating level in file: levels/bad.xml."));
        EXPECT_EQ(Messager::GetLines()[0].category, 2);
    }
    // Run is not used here because it resets the status itself; the configuration is therefore
    // made by hand before Generate is called.
    new LevelConfig(String("levels/missing.xml"));
    int32_t missing = 0;
    EXPECT_FALSE(LevelGenerator().Generate(&world, "levels/missing.xml", missing));
    EXPECT_EQ(missing, 2);
    // The start value of 7 is none of the statuses seen in these tests, so any write to it would
    // be noticed.
    int32_t untouched = 7;
    EXPECT_FALSE(LevelGenerator().Generate(nullptr, "levels/missing.xml", untouched));
    EXPECT_EQ(untouched, 7) << "a null world returns at once";
    // The fixture's own TearDown does not release the message list, so the test that created it
    // does.
    Messager::ReleaseInstance();
}

TEST_F(GeneratorTest, ARoomSchemaSwitchesTheModeBeforeTheDescriptionIsRead)
{
    Level("rooms", R"(horizont="20")",
          R"(<sizeTemplate value="square"/><rooms_generator><schema value="caves"/></rooms_generator>)");
    // The configuration must exist before Generate, which takes the room schema from it. The
    // pointer is not kept: the fixture's TearDown releases the instance.
    new LevelConfig(String("levels/rooms.xml"));
    // The description is read by the level configuration above; the generator does not open it
    // (the status stays): the room pass makes the world, here of the borders alone, for the schema
    // "caves" does not exist.
    int32_t runStatus = 0;
    LevelGenerator rooms;
    EXPECT_TRUE(rooms.Generate(&world, "levels/rooms.xml", runStatus));
    EXPECT_EQ(runStatus, 0);
    // The description asks for the square size of 150, but the room pass sets its own size of 20 x
    // 20 with the horizon at row 10.
    EXPECT_EQ(world.GetWidth(), 20);
    EXPECT_EQ(world.GetHeight(), 20);
    EXPECT_EQ(world.GetHorizonRow(), 10);
}

TEST_F(GeneratorTest, OneSeedMakesTheSameWorldTwiceAndAnotherSeedAnother)
{
    Level("seeded", R"(horizont="30")", R"(<sizeTemplate value="small"/><lanscapeTemplate value="hills"/>
        <mountainBase value="10,14"/><mountainMaxHeight value="6,10"/><mountainElevation value="1,2"/>
        <mountainsSpace value="10,20"/><humidityTemplate value="wet"/>)");
    const auto cells = [this] {
        std::vector<int32_t> out;
        // Each cell becomes one number made of its front block, back block and water: front 2,
        // back 1 and no water give 2010. Comparing the lists thus compares all three at once.
        for (int32_t y = 0; y < world.GetHeight(); ++y)
            for (int32_t x = 0; x < world.GetWidth(); ++x)
                out.push_back(world.GetFrontBlockIndex(x, y) * 1000 + world.GetBackBlockIndex(x, y) * 10 +
                              world.GetCell(x, y)->water);
        return out;
    };
    ASSERT_TRUE(Run("seeded", 42));
    const std::vector<int32_t> first = cells();
    // The count has to be saved now, since Run replaces the generator with a new one.
    const size_t features = generator.GetFeatures().size();
    EXPECT_GT(features, 0u);
    // The second run works on the world that the first one filled, so equal cells also show that
    // nothing of the old content influences the new.
    ASSERT_TRUE(Run("seeded", 42));
    EXPECT_EQ(cells(), first);
    EXPECT_EQ(generator.GetFeatures().size(), features);
    ASSERT_TRUE(Run("seeded", 43));
    EXPECT_NE(cells(), first);

    // The command line's seed is taken by every generator made after it.
    LevelGenerator::SetSeedOption(42);
    EXPECT_EQ(LevelGenerator().GetSeed(), std::optional<uint32_t>(42));
    // The option is shared by all generators and outlives this test; left set, it would give its
    // seed to those made in later tests.
    LevelGenerator::SetSeedOption(std::nullopt);
    EXPECT_FALSE(LevelGenerator().GetSeed().has_value());
}

TEST_F(GeneratorTest, TheVeinEntriesAreReadInDocumentOrderAndTheEndStepsRun)
{
    Level("veins", R"(horizont="20")", R"(<sizeTemplate value="small"/><planetType value="meadow"/>)",
          R"(<blocks><block name="copper" count="3"/><other/><block name="tin"/></blocks>)");
    // The counter may already stand above zero, so the test compares with its value before the
    // run.
    const int32_t scriptCalls = GetGenerateScriptCalls();
    ASSERT_TRUE(Run("veins"));
    // The element between the two blocks is not named block and makes no entry, which leaves two.
    ASSERT_EQ(generator.GetVeinEntries().size(), 2u);
    // Attributes are kept as text in the order they are written, so the count is the string "3"
    // and not a number.
    EXPECT_EQ(generator.GetVeinEntries()[0].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"name", "copper"}, {"count", "3"}}));
    EXPECT_EQ(generator.GetVeinEntries()[1].attributes,
              (std::vector<std::pair<std::string, std::string>>{{"name", "tin"}}));
    EXPECT_EQ(GetGenerateScriptCalls(), scriptCalls + 1) << "the level-generation script ran once";
    EXPECT_EQ(world.GetRenderPlanetName(), String("meadow")) << "the planet type is the level's";
    EXPECT_EQ(LevelGenerator::GeneratingWorld(), nullptr) << "no run under way any more";
    // The home stands on the ground at the start point, which is the world's start cell.
    const CellPos start = world.GetStartCell();
    EXPECT_EQ(start, generator.GetStartPoints().front());
    EXPECT_GT(start.y, 0);
    // Rows count downwards: the start cell itself is open and the cell below it holds a block.
    EXPECT_LT(world.GetFrontBlockIndex(start.x, start.y), 0);
    EXPECT_GE(world.GetFrontBlockIndex(start.x, start.y + 1), 0);
}
} // namespace
