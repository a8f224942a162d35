// The background layers: reading a set (by name, or through the planet's background name), the
// images by time of day, full-screen layers, repeated strips scaled to the screen and shifted by
// the camera, and the drifting clouds.
#include "Source/Game/render/Backgrounds.h"
#include "core/XmlLoader.h"
#include "tests/Game/render/SceneryTestSupport.h"
#include "tests/support/CoreLogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using scenerytest::Element;
using scenerytest::Quads;

// A world that names the background of one planet type.
class PlanetWorld : public rendertest::LightGridWorld
{
public:
    // One planet leads to another set's name; the empty answer for the others means that there is
    // no second name to try.
    String GetPlanetBackgroundName(const String& planet) const override
    {
        return planet == String("frostvale") ? String("greenvale") : String();
    }
};

// The layers are read from XML inside the test, the screen size is set, and the quads the engine
// recorded are measured. Backgrounds and XmlLoader are shared instances, so both are released
// after each test, before the base fixture takes its own parts down.
class BackgroundsTest : public scenerytest::SceneryTest
{
protected:
    void TearDown() override
    {
        Backgrounds::ReleaseInstance();
        XmlLoader::ReleaseInstance();
        SceneryTest::TearDown();
    }
    // This can be called again within a test: LoadLayers replaces the layers of the shared
    // instance instead of adding to them.
    Backgrounds& Loaded(const char* layers, const vec2i& screen)
    {
        Element element(layers);
        Backgrounds* backgrounds = Backgrounds::Instance();
        backgrounds->LoadLayers(element.Get());
        backgrounds->SetScreenSize(screen);
        return *backgrounds;
    }
    // The day at full strength: the weakest first, as the sky pass sorts them.
    const std::vector<Backgrounds::ImagePair> byDay = {{0, 1}, {0, 2}, {255, 0}};
};
} // namespace

TEST_F(BackgroundsTest, LayersReadTheirAttributesWithTheirDefaults)
{
    testsupport::CoreLogCapture log;
    Backgrounds& b = Loaded(R"(<layers>
        <layer />
        <layer fullscreen="true" repeat="true" scale="2" offset="3,-4" velocity="10,20" color="1|2|3|4"
               parallax_ratio="0.5,0.25" type="cloud" />
        <layer type="static" spine="gfx/spine/sky" spine_size="99.5,10.4" />
        <layer spine="gfx/spine/moon"><anims><day anim="moon_day" /></anims></layer>
    </layers>)",
                            vec2i(800, 600));
    ASSERT_EQ(b.GetLayers().size(), 4u);
    // An element without attributes shows the defaults, among them a parallax of 0.1 both ways and
    // opaque black.
    const BackgroundLayer& plain = *b.GetLayers()[0];
    EXPECT_FALSE(plain.fullscreen);
    EXPECT_FALSE(plain.repeat);
    EXPECT_EQ(plain.scale, 1.0f);
    EXPECT_EQ(plain.parallaxRatio, vec2f(0.1f, 0.1f));
    EXPECT_EQ(plain.colour, Color4i(0, 0, 0, 255));
    EXPECT_EQ(plain.type, BackgroundLayer::kPlain);
    EXPECT_EQ(plain.ImageCount(), 0);
    EXPECT_TRUE(plain.animationNames.empty()) << "names only for a skeleton layer";

    const BackgroundLayer& full = *b.GetLayers()[1];
    EXPECT_TRUE(full.fullscreen && full.repeat);
    EXPECT_EQ(full.scale, 2.0f);
    EXPECT_EQ(full.offset, vec2f(3.0f, -4.0f));
    EXPECT_EQ(full.velocity, vec2f(10.0f, 20.0f));
    // The parts of a colour are separated by '|', those of a vector by ','.
    EXPECT_EQ(full.colour, Color4i(1, 2, 3, 4));
    EXPECT_EQ(full.parallaxRatio, vec2f(0.5f, 0.25f));
    EXPECT_EQ(full.type, BackgroundLayer::kCloud);

    const BackgroundLayer& sky = *b.GetLayers()[2];
    EXPECT_EQ(sky.type, BackgroundLayer::kStatic);
    EXPECT_EQ(sky.skeletonSize, vec2i(100, 10)) << "rounded to the nearest whole numbers";
    // A skeleton layer that names no animations gets default names for the keys: "day_night"
    // stands for "day_to_night".
    EXPECT_EQ(sky.AnimationFor(String("day_night")), String("day_to_night"));
    EXPECT_EQ(sky.AnimationFor(String("night_day_red")), String("night_to_day_red"));
    const BackgroundLayer& moon = *b.GetLayers()[3];
    EXPECT_EQ(moon.AnimationFor(String("day")), String("moon_day"));
    // The moon names an animation for "day" alone, so the key "night" gives an empty name and does
    // not fall back to a default.
    EXPECT_EQ(moon.AnimationFor(String("night")), String()) << "named animations replace every default";
    EXPECT_EQ(log.Count(CoreServices::kWarning), 0) << "skeletons are made at the first animation request";

    // This is the first animation request, so the count of warnings had to be checked before it.
    // The key is remembered for the whole set.
    b.PlayAnimation(String("day_night"), false, 0.5f);
    EXPECT_EQ(b.GetAnimationKey(), String("day_night"));
}

TEST_F(BackgroundsTest, ALayerWithOneImageShowsItAtFullOpacityWhateverTheTime)
{
    Picture(u"gfx/night", 100, 50);
    Picture(u"gfx/day", 100, 50);
    Backgrounds& b = Loaded(R"(<layers>
        <layer fullscreen="true"><night file="gfx/night" /></layer>
        <layer fullscreen="true"><day file="gfx/day" /><night file="gfx/night" /></layer>
    </layers>)",
                            vec2i(800, 600));
    TakeCalls();
    // Each pair in byDay is a strength and an image number: image 0, the day, has 255 and the
    // other two have 0.
    b.DrawLayers(byDay, vec2f(0.0f, 0.0f), vec2i(0, 600));
    const auto quads = Quads(TakeCalls());
    // The first layer has a night image only and would vanish by day if it followed the strengths;
    // a single image ignores them and is drawn at 255.
    ASSERT_EQ(quads.size(), 2u) << "the second layer's night at alpha 0 is not drawn";
    EXPECT_EQ(quads[0].Alpha(), 0xFFu) << "the only image, the night, by day";
    EXPECT_EQ(quads[1].Alpha(), 0xFFu);
    EXPECT_NE(quads[0].image, quads[1].image);
}

TEST_F(BackgroundsTest, AFullScreenLayerIsCutAtTheClipLineKeepingTheScreensScale)
{
    Picture(u"gfx/sky", 8, 128);
    Backgrounds& b =
        Loaded(R"(<layers><layer fullscreen="true"><day file="gfx/sky" /></layer></layers>)", vec2i(800, 600));
    TakeCalls();
    b.DrawLayers(byDay, vec2f(0.0f, 0.0f), vec2i(0, 150));
    const auto quads = Quads(TakeCalls());
    ASSERT_EQ(quads.size(), 1u);
    // The clip line at 150 shortens the quad, but the picture is not squeezed into it: 150 of 600
    // screen rows show 150 / 600 = 0.25 of its height. The tolerance of 0.01 is a little more than
    // one of the 128 picture rows.
    EXPECT_FLOAT_EQ(quads[0].Width(), 800.0f);
    EXPECT_FLOAT_EQ(quads[0].Height(), 150.0f);
    EXPECT_NEAR(quads[0].v[2], 0.25f, 0.01f) << "a quarter of the picture for a quarter of the screen";
}

TEST_F(BackgroundsTest, RepeatedTilesAreScaledToTheScreenHeightAndCoverItsWidth)
{
    Picture(u"gfx/hills", 256, 512);
    const struct
    {
        vec2i screen;
        float tileWidth, tileHeight;
        int tiles;
    } cases[] = {
        {{1920, 1080}, 256.0f, 512.0f, 8},
        {{960, 540}, 128.0f, 256.0f, 8},
    };
    // Tiles have their own size on a screen 1080 high and half of it at 540. Both widths need 7.5
    // tiles (1920 / 256 and 960 / 128), so eight are drawn and the last one is half as wide.
    for (const auto& c : cases)
    {
        Backgrounds& b =
            Loaded(R"(<layers><layer repeat="true" offset="0,10"><day file="gfx/hills" /></layer></layers>)", c.screen);
        TakeCalls();
        b.DrawLayers(byDay, vec2f(0.0f, 100.0f), vec2i(0, 0));
        const auto quads = Quads(TakeCalls());
        ASSERT_EQ(static_cast<int>(quads.size()), c.tiles) << c.screen.y;
        // The strip stands on the lower edge of the screen. The offset of 10 lifts it by the same
        // amount at both sizes, and the camera lowers it by 100 * 0.1 = 10: 1080 - 512 - 10 + 10 =
        // 568, and 540 - 256 - 10 + 10 = 284.
        const float top = static_cast<float>(c.screen.y) - c.tileHeight - 10.0f + 100.0f * 0.1f;
        for (size_t i = 0; i < quads.size(); ++i)
        {
            EXPECT_FLOAT_EQ(quads[i].Left(), c.tileWidth * static_cast<float>(i)) << c.screen.y;
            EXPECT_FLOAT_EQ(quads[i].Top(), top) << c.screen.y;
            EXPECT_FLOAT_EQ(quads[i].Height(), c.tileHeight) << c.screen.y;
        }
        EXPECT_FLOAT_EQ(quads.back().Width(), c.tileWidth / 2.0f) << "the last tile is cut at the screen's edge";
    }
}

TEST_F(BackgroundsTest, TheCameraShiftsTheStripByAPartialFirstTileAndTheClipCutsItsFoot)
{
    Picture(u"gfx/hills", 256, 512);
    Backgrounds& b =
        Loaded(R"(<layers><layer repeat="true" parallax_ratio="0.5,0"><day file="gfx/hills" /></layer></layers>)",
               vec2i(1920, 1080));
    const struct
    {
        float cameraX;
        float firstWidth;
    } cases[] = {{100.0f, 50.0f}, {-100.0f, 206.0f}};
    // The strip moves by half the camera's way. At 100 it shifts 50 to the right, and a partial
    // tile 50 wide fills the gap; at -100 it shifts 50 to the left, which leaves 256 - 50 = 206 of
    // the first tile.
    for (const auto& c : cases)
    {
        TakeCalls();
        b.DrawLayers(byDay, vec2f(c.cameraX, 0.0f), vec2i(0, 1080 - 512 + 128));
        const auto quads = Quads(TakeCalls());
        ASSERT_GE(quads.size(), 2u);
        EXPECT_FLOAT_EQ(quads[0].Left(), 0.0f);
        EXPECT_FLOAT_EQ(quads[0].Width(), c.firstWidth) << c.cameraX;
        EXPECT_NEAR(quads[0].u[0], (256.0f - c.firstWidth) / 256.0f, 0.01f) << "the first tile shows its right part";
        EXPECT_FLOAT_EQ(quads[1].Left(), c.firstWidth);
        EXPECT_FLOAT_EQ(quads[1].Height(), 128.0f) << "cut at the clip line, a quarter of a tile below the top";
        EXPECT_NEAR(quads[1].v[2], 0.25f, 0.01f);
    }
}

TEST_F(BackgroundsTest, CloudsDriftLeftAtTheirSpeedAndComeBackAtTheRightEdge)
{
    Picture(u"gfx/cloud", 96, 40);
    Backgrounds& b = Loaded(R"(<layers><layer type="cloud" velocity="10,20"><day file="gfx/cloud" /></layer></layers>)",
                            vec2i(800, 600));
    b.DrawLayers(byDay, vec2f(0.0f, 0.0f), vec2i(0, 600));
    std::vector<BackgroundLayer::Cloud>& clouds = b.GetLayers()[0]->clouds;
    // The number of clouds, their places and their speeds are not fixed, so this part checks
    // limits and not exact values.
    ASSERT_GE(clouds.size(), 1u);
    ASSERT_LE(clouds.size(), 2u);
    for (const auto& cloud : clouds)
    {
        // The velocity "10,20" is read as the slowest and the fastest speed, and the minus sign
        // makes the clouds move left.
        EXPECT_GE(cloud.speedX, -20.0f);
        EXPECT_LE(cloud.speedX, -10.0f);
        // The limits run from a cloud just out of sight on the left, at minus its width of 96, to
        // one just beyond the right edge at 800.
        EXPECT_GE(cloud.x, -96.0f);
        EXPECT_LE(cloud.x, 800.0f);
        // A cloud 40 high has to fit into the top third of the screen, so its top is at most 600 /
        // 3 - 40 = 160.
        EXPECT_LE(cloud.y, 600.0f / 3.0f - 40.0f);
    }
    const float x = clouds[0].x, speed = clouds[0].speedX;
    b.Update(0.5f);
    EXPECT_FLOAT_EQ(clouds[0].x, x + speed * 0.5f) << "only horizontally";

    // One unit further left than the cloud is wide, so it is completely out of sight. No Update
    // follows: it is the drawing that moves it back to the right edge.
    clouds[0].x = -97.0f;
    TakeCalls();
    b.DrawLayers(byDay, vec2f(0.0f, 0.0f), vec2i(0, 600));
    EXPECT_FLOAT_EQ(clouds[0].x, 800.0f);
    EXPECT_FLOAT_EQ(Quads(TakeCalls())[0].Left(), 800.0f) << "it comes back at the right edge";
}

TEST_F(BackgroundsTest, ASetIsFoundByNameOrByThePlanetsBackgroundName)
{
    // The sets are looked up in the loader's templates, so these have to be in place before the
    // first Load.
    XmlLoader* loader = new XmlLoader();
    loader->templates.Parse(R"(<templates><backgrounds>
        <greenvale><layers><layer /><layer /></layers></greenvale>
        <ashfall><layers><layer /></layers></ashfall>
    </backgrounds></templates>)");
    PlanetWorld world;
    const struct
    {
        const char* name;
        size_t layers;
    } cases[] = {{"ashfall", 1}, {"greenvale", 2}, {"frostvale", 2}, {"nowhere", 0}};
    // "ashfall" and "greenvale" are found directly, while "frostvale" has no set of its own and
    // gets the two layers of "greenvale" through the world. "nowhere" comes last on purpose: the
    // same instance still holds two layers then, and an unknown name must leave none.
    for (const auto& c : cases)
    {
        Backgrounds::Instance()->Load(String(c.name), &world);
        EXPECT_EQ(Backgrounds::Instance()->GetLayers().size(), c.layers) << c.name;
    }
}
