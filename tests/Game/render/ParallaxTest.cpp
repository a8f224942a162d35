// The parallax scenery: reading the sets, where a set applies by its share of the world's width
// and depth, the choice among the sets that apply by zone number, where a layer is drawn, the
// colour of a point, and the planet's own sets or those for all.
#include "Source/Game/render/Parallax.h"
#include "Source/Game/render/Scale.h"
#include "core/XmlLoader.h"
#include "tests/Game/render/SceneryTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using scenerytest::Element;
using scenerytest::Quads;

// 100 x 100 cells of 10 units with the horizon at row 20: 80 rows of depth below it.
class ParallaxWorld : public rendertest::LightGridWorld
{
public:
    ParallaxWorld() { view = View{vec2f(0.0f, 0.0f), vec2i(800, 600), vec2f(800.0f, 600.0f), 10}; }
    vec2i GetRenderGridSize() const override { return vec2i(100, 100); }
    int32_t GetRenderHorizonRow() const override { return 20; }
    String GetRenderPlanetName() const override { return planet; }
    String GetPlanetBackgroundName(const String& name) const override { return name; }
    String planet;
};

// The world point at a share of the width and of the depth below the horizon, in percent.
vec2f At(float across, float depth) { return vec2f(across * 10.0f, 200.0f + depth * 8.0f); }

class ParallaxTest : public scenerytest::SceneryTest
{
protected:
    void TearDown() override
    {
        Parallax::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        SceneryTest::TearDown();
    }
    Parallax& Loaded(const char* text)
    {
        Element element(text);
        Parallax::Instance()->LoadSets(element.Get());
        return *Parallax::Instance();
    }
    ParallaxWorld world;
};
} // namespace

TEST_F(ParallaxTest, SetsApplyByTheirShareOfTheWidthAndOfTheDepthBelowTheHorizon)
{
    Parallax& p = Loaded(R"(<parallax>
        <item name="everywhere" />
        <item name="deep" vertical="50,100" />
        <item name="west" horizontal="0,25" color="255|128|0|255" />
    </parallax>)");
    ASSERT_EQ(p.GetSets().size(), 3u);
    const struct
    {
        float across, depth;
        bool everywhere, deep, west;
    } cases[] = {
        {10, 10, true, false, true},  {50, 49, true, false, false},  {50, 51, true, true, false},
        {30, 100, true, true, false}, {50, -5, false, false, false},
    };
    for (const auto& c : cases)
    {
        const vec2f point = At(c.across, c.depth);
        EXPECT_EQ(Parallax::Applies(p.GetSets()[0], point, world), c.everywhere) << c.across << " " << c.depth;
        EXPECT_EQ(Parallax::Applies(p.GetSets()[1], point, world), c.deep) << c.across << " " << c.depth;
        EXPECT_EQ(Parallax::Applies(p.GetSets()[2], point, world), c.west) << c.across << " " << c.depth;
    }
    EXPECT_EQ(p.GetColor(At(10, 10), &world), Color4f(1.0f, 1.0f, 1.0f, 1.0f)) << "the first set that applies";
    Loaded(R"(<parallax><item horizontal="0,25" color="255|128|0|255" /></parallax>)");
    EXPECT_EQ(p.GetColor(At(10, 10), &world), Color4f(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(p.GetColor(At(60, 10), &world), Color4f(1.0f, 1.0f, 1.0f, 1.0f)) << "white where none applies";
}

TEST_F(ParallaxTest, ZonesTakeTheSetsThatApplyInTurn)
{
    Picture(u"gfx/first", 64, 64);
    Picture(u"gfx/second", 64, 64);
    Picture(u"gfx/elsewhere", 64, 64);
    Parallax& p = Loaded(R"(<parallax>
        <item><layer file="gfx/first" /></item>
        <item horizontal="90,100"><layer file="gfx/elsewhere" /></item>
        <item><layer file="gfx/second" /></item>
    </parallax>)");
    std::vector<int> drawn;
    for (int zone = 0; zone < 3; ++zone)
    {
        TakeCalls();
        p.Draw(zone, At(20, 20), &world);
        const auto quads = Quads(TakeCalls());
        ASSERT_EQ(quads.size(), 1u) << zone;
        drawn.push_back(quads[0].image);
    }
    EXPECT_NE(drawn[0], drawn[1]);
    EXPECT_EQ(drawn[2], drawn[0]) << "zone 2 of two sets is zone 0 again";
}

TEST_F(ParallaxTest, ALayerMovesTowardTheScreenCentreByItsFactor)
{
    Picture(u"gfx/rock", 40, 20);
    Parallax& p = Loaded(R"(<parallax><item>
        <layer file="gfx/rock" factor="0" />
        <layer file="gfx/rock" factor="0.5" scale="2" offset="5,0" color="10|20|30|40" />
    </item></parallax>)");
    world.view.cameraOffset = vec2f(-100.0f, -150.0f);
    Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, 0.5f);
    Scale::Instance()->SetIndex(Scale::kLiveZoomIndex);
    world.view.viewSize = vec2f(1600.0f, 1200.0f);
    TakeCalls();
    // The zone's centre at world (300, 500): on screen (100, 175); the screen's centre is 300
    // pixels right of it and 125 below.
    p.Draw(0, vec2f(300.0f, 500.0f), &world);
    const auto quads = Quads(TakeCalls());
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_FLOAT_EQ(quads[0].Left(), 100.0f - 10.0f) << "factor 0 stays on the zone's centre";
    EXPECT_FLOAT_EQ(quads[0].Top(), 175.0f - 5.0f);
    EXPECT_FLOAT_EQ(quads[0].Width(), 20.0f) << "the picture at the zoom";
    // Scale 2, factor 0.5, zoom 0.5: the anchor moves by half the distance to the centre, then
    // the offset 5 x zoom x scale.
    EXPECT_FLOAT_EQ(quads[1].Left(), 100.0f + 300.0f * 0.5f + 5.0f - 20.0f);
    EXPECT_FLOAT_EQ(quads[1].Top(), 175.0f + 125.0f * 0.5f - 10.0f);
    EXPECT_FLOAT_EQ(quads[1].Width(), 40.0f);
    EXPECT_EQ(quads[1].colour[0], 0x280A141Eu) << "drawn in the layer's colour";
}

TEST_F(ParallaxTest, APlanetWithoutItsOwnSetsGetsTheSetsForAll)
{
    XmlLoader* loader = new XmlLoader();
    loader->templates.Parse(R"(<templates><parallax>
        <greenvale><item name="green" /></greenvale>
        <all><item name="any" /><item name="other" /></all>
    </parallax></templates>)");
    const struct
    {
        const char* planet;
        size_t sets;
    } cases[] = {{"greenvale", 1}, {"ashfall", 2}, {"", 2}};
    for (const auto& c : cases)
    {
        world.planet = String(c.planet);
        Parallax::Instance()->Load(&world);
        EXPECT_EQ(Parallax::Instance()->GetSets().size(), c.sets) << c.planet;
    }
}
