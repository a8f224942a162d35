// The size and surface templates of the template document, the surface template a level gets,
// block variants and the generator's small routines at their boundaries.
#include "Source/Game/worldgen/GeneratorUtils.h"
#include "tests/Game/worldgen/GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using gentest::GeneratorTest;

namespace
{
// The loader never refuses a template: a name or text it can't use comes back as zeros. The zeros
// are set per component, so "words" still yields 40 for its second number while its first is 0,
// and "missing" yields 0 for both.
TEST_F(GeneratorTest, SizeTemplatesGiveTwoNumbersOneForBothOrNothing)
{
    const struct
    {
        const char* name;
        vec2f size;
    } cases[] = {
        {"small", {120, 80}}, {"square", {150, 150}}, {"three", {0, 0}}, {"words", {0, 40}}, {"missing", {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LevelGenerator::LoadSizeTemplate(c.name), c.size) << c.name;
    // The loaded document is let go before the next one is put in place, so the last lookup runs
    // against a document that has no sizes section.
    XmlLoader::ReleaseInstance();
    Templates("<other/>");
    EXPECT_EQ(LevelGenerator::LoadSizeTemplate("small"), vec2f(0, 0)) << "no sizes section";
}

TEST_F(GeneratorTest, SurfaceTemplatesKeepDocumentOrderAndTheirDefaults)
{
    // Each line probes a different way to write a value. An oasis share counts only with a percent
    // sign: "5%" gives 5, while a bare "5" gives 0. Fractions are rounded, so "2.5-4.4" becomes 3
    // to 4. A single number serves as both ends, and three numbers, as in "1-2-3", give 0 and 0.
    UseTemplates(gentest::TemplatesDocument(R"(
        <surface/>
        <surface block="grass" oasis="5" oasisRange="4-8" range="2.5-4.4" planets="meadow,sandy" humidity="wet"/>
        <surface block="nothing" oasis="5%" range="2"/>
        <surface block="dirt" range="1-2-3" oasisRange="6"/>)"));
    Level("plain", R"(horizont="20")", R"(<sizeTemplate value="small"/>)");
    ASSERT_TRUE(Run("plain"));
    // The run has already made its own choice; this separate list shows every parsed template,
    // while GetSurface at the end shows the one that was taken.
    std::vector<SurfaceTemplate> list;
    EXPECT_TRUE(generator.ApplySurfaceTemplates(list));
    // An unknown block or an unreadable range doesn't drop a template, so four go in and four come
    // out. The count must hold before the loop, which uses the same index in both lists.
    ASSERT_EQ(list.size(), 4u);
    const std::vector<HashString> any{HashString("any")};
    const struct
    {
        int32_t block;
        float oasis;
        int32_t oasisMin, oasisMax, depthMin, depthMax;
        std::vector<HashString> planets, humidities;
    } expected[] = {
        {-1, 0.0f, 0, 0, 1, 3, any, any},
        {Index("grass"), 0.0f, 4, 8, 3, 4, {HashString("meadow"), HashString("sandy")}, {HashString("wet")}},
        {-1, 5.0f, 0, 0, 2, 2, any, any},
        {Index("dirt"), 0.0f, 6, 6, 0, 0, any, any},
    };
    for (size_t i = 0; i < list.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(list[i].block, expected[i].block);
        EXPECT_EQ(list[i].oasisPercent, expected[i].oasis);
        EXPECT_EQ(list[i].oasisWidthMin, expected[i].oasisMin);
        EXPECT_EQ(list[i].oasisWidthMax, expected[i].oasisMax);
        EXPECT_EQ(list[i].depthMin, expected[i].depthMin);
        EXPECT_EQ(list[i].depthMax, expected[i].depthMax);
        EXPECT_EQ(list[i].planets, expected[i].planets);
        EXPECT_EQ(list[i].humidities, expected[i].humidities);
    }
    // The level takes the first template whose planets and humidities hold its own: the plain
    // first one, which holds for any.
    EXPECT_EQ(generator.GetSurface().depthMax, 3);
    EXPECT_EQ(generator.GetSurface().block, -1);
}

TEST_F(GeneratorTest, TheFirstMatchingSurfaceTemplateIsTheLevels)
{
    UseTemplates(gentest::TemplatesDocument(R"(
        <surface block="sand" planets="sandy" humidity="any"/>
        <surface block="grass" planets="meadow" humidity="wet"/>
        <surface block="dirt" planets="any" humidity="wet"/>)"));
    // Meadow and wet fits both the second and the third template, and grass wins because it stands
    // first. Frost and wet gets past the first two by planet and lands on dirt. Meadow and normal
    // fits none, which the empty block name marks.
    const struct
    {
        const char* planet;
        const char* humidity;
        const char* block;
    } cases[] = {
        {"sandy", "normal", "sand"}, {"meadow", "wet", "grass"}, {"frost", "wet", "dirt"}, {"meadow", "normal", ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.planet) + " " + c.humidity);
        Level("choice", R"(horizont="20")",
              std::string(R"(<sizeTemplate value="small"/><planetType value=")") + c.planet +
                  R"("/><humidityTemplate value=")" + c.humidity + R"("/>)");
        ASSERT_TRUE(Run("choice"));
        EXPECT_EQ(generator.GetSurface().block, *c.block ? Index(c.block) : -1);
        // No match leaves zero depths, unlike a bare surface element, whose defaults are 1 and 3.
        // The case before this one chose dirt, so values left over from it would show here.
        if (!*c.block)
        {
            EXPECT_EQ(generator.GetSurface().depthMin, 0);
            EXPECT_EQ(generator.GetSurface().depthMax, 0);
            EXPECT_EQ(generator.GetSurface().oasisPercent, 0.0f);
        }
    }
}

TEST_F(GeneratorTest, VariantsLieAsFarFromTheirFamilysBaseAsTheAskedOne)
{
    // Both families list the same children in the same order, so a place counted from one base can
    // be carried over to the other.
    Blocks(std::string(gentest::kBlocks) + R"(
        <block name="clay" properties="land"><childs><block name="roots"/><block name="wet"/></childs></block>
        <block name="loam" properties="land"><childs><block name="roots"/><block name="wet"/></childs></block>)");
    world.LoadBlocks(String("data/blocks.xml"), String(), 0);
    Level("plain", R"(horizont="20")", R"(<sizeTemplate value="small"/>)");
    ASSERT_TRUE(Run("plain"));
    // The first argument picks the family and the second the place in it: clay_wet is the second
    // child of clay, so the answer is the second child of loam. Stone is its own base, a distance
    // of 0, which leads to loam itself. A missing first block passes the second through unchanged.
    const struct
    {
        const char* what;
        int32_t g, v, result;
    } cases[] = {
        {"the same place in another family", Index("loam_roots"), Index("clay_wet"), Index("loam_wet")},
        {"a top-level block stays itself", Index("dirt"), Index("clay_wet"), Index("dirt")},
        {"a top-level variant gives the family's base", Index("loam_wet"), Index("stone"), Index("loam")},
        {"no block for g", -1, Index("clay_wet"), Index("clay_wet")},
        {"no block for v", Index("loam_wet"), -1, -1},
    };
    // If clay_wet had no index, the case without a first block would compare one negative number
    // with another and prove nothing.
    ASSERT_GE(Index("clay_wet"), 0) << "a block defined inside another is named after both";
    for (const auto& c : cases)
        EXPECT_EQ(generator.VariantFor(c.g, c.v), c.result) << c.what;
}

TEST(GeneratorUtilsTest, EachRoutineAtItsBoundaries)
{
    using namespace GeneratorUtils;
    // An empty list gives an empty optional, so callers must check before they take the value.
    // With one element the draw can't matter, which is why no seed is set yet.
    EXPECT_FALSE(PickRandom(std::vector<int32_t>{}).has_value());
    EXPECT_FALSE(PickRandomMt({}).has_value());
    EXPECT_EQ(PickRandom(std::vector<CellPos>{{3, 4}}).value(), (CellPos{3, 4}));
    EXPECT_EQ(PickRandomMt({9}).value(), 9);

    // Two elements swap with probability one half.
    std::srand(1);
    int swapped = 0;
    for (int i = 0; i < 2000; ++i)
    {
        std::vector<int32_t> pair{1, 2};
        ShuffleRand(pair);
        swapped += pair[0] == 2;
    }
    // A fair swap gives about 1000 of 2000 with a standard deviation near 22, so the limits leave
    // more than six deviations on either side. A shuffle that always or never swaps would give
    // 2000 or 0.
    EXPECT_GT(swapped, 850);
    EXPECT_LT(swapped, 1150);
    std::vector<int32_t> one{5};
    ShuffleRand(one);
    EXPECT_EQ(one, std::vector<int32_t>{5});

    // The value is a at ta and b at tb, held to the nearer end outside that span. Fractions are
    // cut off: 9.9 gives 19.9 and so 19. Equal ends return a instead of dividing by zero, and ends
    // given in falling order work as well, as the last row shows.
    const struct
    {
        int32_t a, ta, b, tb;
        float t;
        int32_t result;
    } lerps[] = {
        {10, 0, 20, 10, -1.0f, 10}, {10, 0, 20, 10, 11.0f, 20}, {10, 0, 20, 10, 0.0f, 10}, {10, 0, 20, 10, 5.0f, 15},
        {10, 0, 20, 10, 9.9f, 19},  {10, 5, 20, 5, 5.0f, 10},   {20, 10, 10, 0, 5.0f, 15},
    };
    for (const auto& l : lerps)
        EXPECT_EQ(LerpClamped(l.a, l.ta, l.b, l.tb, l.t), l.result) << l.a << " " << l.ta << " " << l.t;

    const auto box = [](float x, float y, float w, float h) {
        BBox b;
        b.SetMinMax(vec2f(x, y), vec2f(x + w, y + h));
        return b;
    };
    const std::vector<BBox> boxes{box(0, 0, 4, 4)};
    // The distance is measured from the position the box itself reports, so the test needn't know
    // which point of the box that is.
    const vec2f at = boxes[0].GetPosition();
    EXPECT_FALSE(IsNearAnyBox({}, 0, 0));
    EXPECT_FALSE(IsNearAnyBox(boxes, at.x + 10.0f, at.y)) << "exactly 10 away";
    EXPECT_TRUE(IsNearAnyBox(boxes, at.x + 9.9f, at.y));
    EXPECT_FALSE(OverlapsAnyBox(box(4, 0, 2, 2), boxes)) << "touching";
    EXPECT_TRUE(OverlapsAnyBox(box(3.5f, 3.5f, 2, 2), boxes));
    EXPECT_FALSE(OverlapsAnyBox(box(0, 0, 1, 1), {}));

    EXPECT_EQ(ClampFloat(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(ClampFloat(-1.0f, 0.0f, 3.0f), 0.0f);
    // The upper limit has the last word: 1 is raised to 4 and then cut to 2.
    EXPECT_EQ(ClampFloat(1.0f, 4.0f, 2.0f), 2.0f) << "lo above hi gives hi";

    // A parsed zero is treated like no number at all, so "0" gives the default and a caller can't
    // read a real 0 this way. Reading stops at the first character that doesn't fit, values too
    // large stop at the 32-bit maximum, and an impossible base gives the default.
    const struct
    {
        const char* text;
        int32_t base, def, result;
    } parses[] = {
        {"0", 10, 7, 7},
        {"", 10, 7, 7},
        {"abc", 10, 7, 7},
        {"12abc", 10, 7, 12},
        {"-3", 10, 7, -3},
        {"ff", 16, 7, 255},
        {"99999999999999", 10, 7, 2147483647},
        {"5", 99, 7, 7},
    };
    for (const auto& p : parses)
        EXPECT_EQ(ParseIntOr(p.text, p.base, p.def), p.result) << p.text;
}
} // namespace
