// The animated water surfaces and the small water behaviours: the springs' settings and steps,
// splashes, the depth limits, the controller's rectangles, the ripper's interval, water released
// by a broken block and the spring block's drip.
#include "Source/Game/environment/DynamicWater.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/WaterController.h"
#include "Source/Game/environment/WaterFallOnCrashBehaviour.h"
#include "Source/Game/environment/WaterRipperBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/SpawnWater.h"
#include "core/Config.h"
#include "core/Random.h"
#include "framework/engParticleManager.h"
#include "tests/Game/world/GridTable.h"
#include "tests/framework/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Drives the water behaviours by hand: Attach puts one on an object of its own and takes it
// through its start, then a test calls Step, Update or Tick with a chosen time and reads the state
// back. The surface tests look at rows of springs, whose velocities come from splashes and whose
// heights come from steps. The tests of broken blocks look instead at the list of sources in the
// world's simulation. Lengths are in world units, with 60 to a cell, and point heights grow
// downward.
class WaterSurfaceTest : public worldtest::GridTableTest
{
protected:
    void SetUp() override
    {
        Config::Instance()->blocksize = 60;
        GridTableTest::SetUp();
        Random::Seed(11);
    }
    // The order matters: the objects go while the world, the configuration and the Effecter still
    // exist, and the Effecter goes before the catalogue, to which it was given a plain pointer.
    // Releasing the Config drops the block size of 60, so it does not reach other tests.
    void TearDown() override
    {
        objects.clear();
        Water::ForgetWorld(world);
        Effecter::ReleaseInstance();
        catalogue.reset();
        Config::ReleaseInstance();
        GridTableTest::TearDown();
    }
    // A behaviour on an object of its own, configured by the text (none when null), awake and
    // started.
    template <class T>
    T* Attach(T* behaviour, const char* config, const vec2i& cell = vec2i(0, 0))
    {
        objects.push_back(std::make_unique<GameObject>(true, false));
        GameObject* object = objects.back().get();
        // The cell is set before Awake and Start because a behaviour may look at the block under
        // it when it starts, as the one that releases water does.
        object->GetTransform()->SetCell(cell.x, cell.y);
        // A null text leaves the behaviour without a configuration, which is not the same as one
        // without keys: DynamicWater has different defaults for the two.
        if (config)
            behaviour->SetConfigText(config);
        object->AddComponent(behaviour);
        behaviour->LoadConfig();
        behaviour->Awake();
        behaviour->Start();
        return behaviour;
    }
    DynamicWater* Surface(const char* config, float width = 100.0f, const char* coasts = "")
    {
        return Attach(new DynamicWater(vec2f(0.0f, 60.0f), vec2f(width, 60.0f), coasts, 92), config);
    }
    void Effects()
    {
        engine.AddPicture(u"gfx/particles/dot", 16, 16);
        engine.existing.insert(u"gfx/particles/dot.png");
        particletest::EffectText drip;
        drip.systems[0].number = 2;
        dir.Write("gfx/particles/rain_drop.xml", drip.Text());
        catalogue = std::make_unique<engParticleManager>();
        // The new Effecter is not kept here; it is reached through Instance, and TearDown releases
        // it.
        new Effecter();
        Effecter::Instance()->SetCatalogue(catalogue.get());
    }

    // The vector holds pointers, so the objects stay where they are when it grows, and a behaviour
    // returned by Attach stays usable while a test attaches more.
    std::vector<std::unique_ptr<GameObject>> objects;
    std::unique_ptr<engParticleManager> catalogue;
};

TEST_F(WaterSurfaceTest, SettingsComeFromTheConfigurationWithTwoSetsOfDefaults)
{
    struct Case
    {
        const char* what;
        const char* config;
        float resolution;
        bool dynamicColour;
        float verticalSize;
        float velocity;
        Color4f colour;
        bool left, right;
    };
    // Without a configuration the resolution is 0.1 and the dynamic colour is on; with one, the
    // defaults are 0.2 and off. The vertical size is given in cells, so 2 becomes 120 and the
    // default of 180 is three cells, while the velocity is taken as written. With two colour
    // values blue becomes 0 and alpha 1. An unknown coast word such as "up" is passed over.
    const Case cases[] = {
        {"no configuration", nullptr, 0.1f, true, 180.0f, -2.0f, {1, 1, 1, 1}, false, false},
        {"keys of 0 count as absent",
         "<c><resolution value=\"0\"/><vertical_size value=\"0\"/></c>",
         0.2f,
         false,
         180.0f,
         -2.0f,
         {1, 1, 1, 1},
         false,
         false},
        {"values read",
         "<c><resolution value=\"0.5\"/><vertical_size value=\"2\"/><default_velocity value=\"-4\"/>"
         "<use_dynamic_color value=\"true\"/><coasts value=\"right\"/></c>",
         0.5f,
         true,
         120.0f,
         -4.0f,
         {1, 1, 1, 1},
         false,
         true},
        {"one colour value is a grey",
         "<c><color value=\"0.5\"/><coasts value=\"left|right\"/></c>",
         0.2f,
         false,
         180.0f,
         -2.0f,
         {0.5f, 0.5f, 0.5f, 1},
         true,
         true},
        {"two colour values",
         "<c><color value=\"1,0.5\"/><coasts value=\"up|left\"/></c>",
         0.2f,
         false,
         180.0f,
         -2.0f,
         {1, 0.5f, 0, 1},
         true,
         false},
        {"four colour values",
         "<c><color value=\"0.1,0.2,0.3,0.4\"/></c>",
         0.2f,
         false,
         180.0f,
         -2.0f,
         {0.1f, 0.2f, 0.3f, 0.4f},
         false,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const DynamicWater::Settings& s = Surface(c.config)->GetSettings();
        EXPECT_FLOAT_EQ(s.resolution, c.resolution);
        EXPECT_EQ(s.useDynamicColor, c.dynamicColour);
        EXPECT_FLOAT_EQ(s.verticalSize, c.verticalSize);
        EXPECT_FLOAT_EQ(s.defaultVelocity, c.velocity);
        EXPECT_FLOAT_EQ(s.color.r, c.colour.r);
        EXPECT_FLOAT_EQ(s.color.g, c.colour.g);
        EXPECT_FLOAT_EQ(s.color.b, c.colour.b);
        EXPECT_FLOAT_EQ(s.color.a, c.colour.a);
        EXPECT_EQ(s.coastLeft, c.left);
        EXPECT_EQ(s.coastRight, c.right);
    }
}

TEST_F(WaterSurfaceTest, StartLaysTheSpringsAcrossTheWidth)
{
    DynamicWater* surface = Surface(nullptr, 100.0f);
    ASSERT_EQ(surface->GetPositions().size(), 11u) << "0.1 springs a unit of width, plus one";
    EXPECT_FLOAT_EQ(surface->GetPositions()[10], 100.0f);
    EXPECT_EQ(surface->GetLimits().size(), 1u);
    EXPECT_EQ(surface->GetOwner()->GetTransform()->GetPosition(), vec2f(0.0f, 60.0f));
    EXPECT_FALSE(surface->IsDestroyPending());
    EXPECT_TRUE(Surface(nullptr, 0.0f)->IsDestroyPending()) << "a surface without width goes";
}

TEST_F(WaterSurfaceTest, SplashesAddTheirVelocityUnderTheirSpan)
{
    struct Case
    {
        const char* what;
        float x;
        float velocity;
        float width;
        std::vector<size_t> touched;
        float added;
    };
    // The springs stand 10 units apart, at 0 to 100. A width is centred on the point: 20 units
    // around 50 reach from 40 to 60, and the springs on both edges are included. Around -20 a
    // width of 10 ends at -15 and meets no spring. Width 0 still moves one spring.
    const Case cases[] = {
        {"width 0 at the far left: the first spring only", 0.0f, 5.0f, 0.0f, {0}, 5.0f},
        {"velocity 0 takes the default", 50.0f, 0.0f, 0.0f, {5}, -2.0f},
        {"a span of 20 units", 50.0f, 3.0f, 20.0f, {4, 5, 6}, 3.0f},
        {"left of the springs", -20.0f, 3.0f, 10.0f, {}, 0.0f},
        {"outside the box", 500.0f, 3.0f, 0.0f, {}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        DynamicWater* surface = Surface(nullptr, 100.0f);
        surface->Splash(vec2f(c.x, 70.0f), c.velocity, c.width);
        const std::vector<float>& v = surface->GetVelocities();
        for (size_t i = 0; i < v.size(); ++i)
        {
            const bool touched = std::find(c.touched.begin(), c.touched.end(), i) != c.touched.end();
            EXPECT_EQ(v[i], touched ? c.added : 0.0f) << "spring " << i;
        }
    }
    // The same splash moves spring 5 on a new surface, as the table shows. Nothing is in view in
    // this test, so once the warm-up time has passed the splash is ignored.
    DynamicWater* late = Surface(nullptr, 100.0f);
    late->SetElapsed(DynamicWater::kWarmUpSeconds);
    late->Splash(vec2f(50.0f, 70.0f), 3.0f, 0.0f);
    EXPECT_EQ(late->GetVelocities()[5], 0.0f) << "out of view after the warm-up the surface rests";
}

TEST_F(WaterSurfaceTest, EndsWithoutACoastStayPinned)
{
    for (const char* coasts : {"", "left", "right", "left|right"})
    {
        SCOPED_TRACE(coasts);
        DynamicWater* surface = Surface(nullptr, 100.0f, coasts);
        // A width of 100 around the middle covers both end springs, so an end that is still at
        // exactly 0 after the steps was held there and not merely missed. The check on spring 5
        // shows that the surface did move.
        surface->Splash(vec2f(50.0f, 70.0f), 30.0f, 100.0f);
        for (int i = 0; i < 5; ++i)
            surface->Step(1.0f / 60.0f);
        const std::vector<float>& h = surface->GetHeights();
        const std::string list = coasts;
        EXPECT_EQ(h.front() != 0.0f, list.find("left") != std::string::npos);
        EXPECT_EQ(h.back() != 0.0f, list.find("right") != std::string::npos);
        EXPECT_GT(h[5], 0.0f);
    }
}

TEST_F(WaterSurfaceTest, WithDynamicDepthAColumnOverTwoUnitsLimitsItsSpringsTo24Units)
{
    Paint({"....", "....", "####"});
    // A fifth is 60 / 5 = 12 units high, so the water fills heights 96 to 120 of a cell that spans
    // 60 to 120. The probe at 90 + 12 = 102 meets it, and two fifths give the limit of 24.
    world.GetCell(1, 1)->water = 0x3; // two fifths
    // The probe 12 units below the origin lands in the second fifth of the cell.
    auto* surface = Attach(new DynamicWater(vec2f(60.0f, 60.0f + 30.0f), vec2f(60.0f, 60.0f), "", 92),
                           "<c><dynamic_vsize value=\"true\"/></c>");
    ASSERT_EQ(surface->GetLimits().size(), 1u);
    EXPECT_FLOAT_EQ(surface->GetLimits()[0], 24.0f);
    // One step at this velocity would carry a spring about 3000 / 60 = 50 units, well past 24, so
    // the limit has to act.
    surface->Splash(vec2f(90.0f, 100.0f), 3000.0f, 60.0f);
    surface->Step(1.0f / 60.0f);
    for (const float h : surface->GetHeights())
        EXPECT_LE(h, 24.0f);
}

TEST_F(WaterSurfaceTest, APendingOffsetMovesTheSurfaceDownAtSixtyUnitsASecond)
{
    DynamicWater* surface = Surface(nullptr, 100.0f);
    surface->SetPendingOffset(40.0f);
    // Half a second moves 30 of the 40 units: the origin goes from 60 to 90 and the limit shrinks
    // from 60 to 30. The second update could move 30 more but has 10 left.
    surface->Update(0.5f);
    EXPECT_FLOAT_EQ(surface->GetOrigin().y, 90.0f);
    EXPECT_FLOAT_EQ(surface->GetLimits()[0], 30.0f);
    surface->Update(0.5f);
    EXPECT_FLOAT_EQ(surface->GetOrigin().y, 100.0f) << "the last step is what was left";
    EXPECT_FLOAT_EQ(surface->GetPendingOffset(), 0.0f);
}

TEST_F(WaterSurfaceTest, TheControllerMergesAreasIntoRectanglesBelowTheDeadline)
{
    using Area = WaterController::Area;
    using Rect = WaterController::Rect;
    struct Case
    {
        const char* what;
        std::vector<Area> areas;
        int32_t deadline;
        std::vector<Rect> rects;
    };
    // An area is a column, a top and a bottom; a rectangle is a first and last column, a top and a
    // bottom, with heights counted upward. Merging keeps the highest top and the lowest bottom: 10
    // to 5 and 8 to 2 give 10 to 2. In the chain, column 2 comes last and still joins 1 and 3. The
    // comparison includes the order, and areas that stay apart come out last first.
    const Case cases[] = {
        {"two areas one column apart with overlapping heights", {{3, 10, 5}, {4, 8, 2}}, 50, {{3, 4, 10, 2}}},
        {"two columns apart stay two", {{3, 10, 5}, {5, 10, 5}}, 50, {{5, 5, 10, 5}, {3, 3, 10, 5}}},
        {"heights that do not meet stay two", {{3, 10, 8}, {4, 6, 2}}, 50, {{4, 4, 6, 2}, {3, 3, 10, 8}}},
        {"a chain joins through its middle", {{1, 10, 5}, {3, 10, 5}, {2, 10, 5}}, 50, {{1, 3, 10, 5}}},
        {"tops are clamped to the deadline", {{3, 30, 5}}, 20, {{3, 3, 20, 5}}},
        {"an area whose bottom is above the deadline goes", {{3, 30, 25}, {7, 10, 5}}, 20, {{7, 7, 10, 5}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Rect> out;
        WaterController::MergeAreas(c.areas, c.deadline, out);
        EXPECT_EQ(out, c.rects);
    }
}

TEST_F(WaterSurfaceTest, AControllerMakesNoSurfacesWhileTheDeadlineIs0)
{
    Paint({"....", "#22#", "####"});
    Water& water = Water::For(world);
    water.SetDeadline(0);
    auto* controller = Attach(new WaterController(), nullptr);
    // The grid does hold water, so the empty list is due to the deadline and not to a lack of
    // areas.
    controller->Refresh();
    EXPECT_TRUE(controller->GetEntries().empty());
}

TEST_F(WaterSurfaceTest, ARipperFiresWithinItsIntervalAndVariance)
{
    auto* ripper =
        Attach(new WaterRipperBehaviour(), "<c><interval value=\"5\"/><interval_variance value=\"0.5\"/></c>");
    EXPECT_FLOAT_EQ(ripper->GetSettings().width, 60.0f) << "one cell by default";
    EXPECT_FLOAT_EQ(ripper->GetSettings().searchRadius, 600.0f);
    float low = 100.0f, high = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        // Going just past the timer makes the ripper fire and draw a new interval on each pass.
        // The variance is the full spread as a share of the interval: 5 * 0.5 = 2.5, half to each
        // side, gives 3.75 to 6.25. The last two checks make sure the draws reach close to both
        // ends.
        ripper->Update(ripper->GetTimer() + 0.001f);
        low = std::min(low, ripper->GetTimer());
        high = std::max(high, ripper->GetTimer());
    }
    EXPECT_GE(low, 3.75f);
    EXPECT_LT(high, 6.25f);
    EXPECT_LT(low, 4.0f);
    EXPECT_GT(high, 6.0f);
}

TEST_F(WaterSurfaceTest, AnObjectWithoutABlockAtStartReleasesItsWaterAtOnce)
{
    Paint({"...", ".#.", "###"});
    // This one is made by name through the factory, which also checks that the class is registered
    // there; the cast itself is unchecked.
    auto* standing = Attach(
        static_cast<WaterFallOnCrashBehaviour*>(GameBehaviourFactory::Instance()->Create("WaterFallOnCrashBehaviour")),
        "<c><water_count value=\"7\"/></c>", vec2i(1, 1));
    auto* floating = Attach(new WaterFallOnCrashBehaviour(), "<c><water_count value=\"4\"/></c>", vec2i(1, 0));
    standing->Update(0.1f);
    floating->Update(0.1f);
    // A reference to the simulation's own list, so the second release below shows up in it without
    // asking again.
    const std::vector<Water::Source>& sources = Water::For(world).GetSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].count, 4);
    EXPECT_TRUE(floating->GetOwner()->IsDestroyed());
    world.SetFrontBlock(1, 1, -1, false);
    standing->Update(0.1f);
    ASSERT_EQ(sources.size(), 2u) << "released once its block went";
    EXPECT_EQ(sources[1].count, 7);
}

TEST_F(WaterSurfaceTest, ASpringDripsWaitsOverAFullPoolAndBecomesASourceWhenBroken)
{
    Blocks(R"(<block name="rock"/><block name="spring" properties="spawn_water=40,time=2"/>)");
    LoadResourcesAndBlocks();
    Effects();
    world.Create(3, 4);
    for (int32_t x = 0; x < 3; ++x)
    {
        world.GetCell(x, 0)->front = static_cast<int16_t>(Block("rock").id);
        world.GetCell(x, 3)->front = static_cast<int16_t>(Block("rock").id);
        for (int32_t y = 0; y < 4; ++y)
            world.GetCell(x, y)->flags = 0;
    }
    world.GetCell(1, 0)->front = static_cast<int16_t>(Block("spring").id);
    SpawnWater spring(CellPos{1, 0}, Block("spring").id);
    EXPECT_EQ(spring.GetAmount(), 40);
    EXPECT_GE(spring.GetWaitTimer(), 0.0f);
    EXPECT_LT(spring.GetWaitTimer(), 4.0f);
    // Setting the random wait to 0 makes the next tick start the drip. The unit leaves on the tick
    // after that, and the drip timer then takes the block's time of 2.
    spring.SetWaitTimer(0.0f);
    spring.Tick(1.0f);
    ASSERT_NE(spring.GetEffectIndex(), -1) << "the drip plays first";
    spring.Tick(1.0f);
    EXPECT_EQ(spring.GetAmount(), 39) << "then a unit drops";
    EXPECT_EQ(spring.GetDripTimer(), 2.0f);

    world.GetCell(1, 1)->water = 0x1f; // the cell below is full
    spring.Tick(1.0f);
    EXPECT_EQ(spring.GetEffectIndex(), -1);
    EXPECT_GE(spring.GetWaitTimer(), 3.0f);
    EXPECT_LT(spring.GetWaitTimer(), 7.0f);
    // A hundred seconds is far beyond the longest wait of 7, so it is the full cell below that
    // still holds the drip back.
    spring.Tick(100.0f);
    EXPECT_EQ(spring.GetEffectIndex(), -1) << "it waits";

    world.GetCell(1, 1)->water = 0;
    spring.SetWaitTimer(0.0f);
    spring.SetAmount(0);
    spring.Tick(1.0f);
    spring.Tick(5.0f);
    EXPECT_NE(spring.GetEffectIndex(), -1) << "an empty spring keeps dripping";
    EXPECT_EQ(spring.GetAmount(), 0);

    // Breaking the block hands over what the spring holds at that moment as one source at its
    // cell, so the amount is put back first.
    spring.SetAmount(40);
    EXPECT_TRUE(spring.OnCrash(CellPos{1, 0}));
    const std::vector<Water::Source>& sources = Water::For(world).GetSources();
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources.back().x, 1);
    EXPECT_EQ(sources.back().row, 0);
    EXPECT_EQ(sources.back().count, 40);
}

TEST_F(WaterSurfaceTest, TheSeaGetsAFrontAndABackSurfaceOnEachSideOfTheLand)
{
    EXPECT_TRUE(LevelConfig::SeaSurfaces(40, 3, 90, 100).empty()) << "land from column 3 or less: no sea";
    const std::vector<LevelConfig::SeaSurface> sea = LevelConfig::SeaSurfaces(40, 10, 90, 100);
    ASSERT_EQ(sea.size(), 4u);
    struct Expected
    {
        vec2f origin;
        vec2f size;
        int32_t layer;
        std::string config;
        bool ripper;
    };
    // The left pair starts two cells outside the grid and is 12 cells wide, so it ends at column
    // 10, where the land begins; the right pair starts at column 91, just past 90. On each side
    // the front surface comes before the back one, which lies 0.2 of a cell higher and alone has a
    // ripper.
    const Expected expected[] = {
        {{-120.0f, 40.7f * 60.0f}, {12.0f * 60.0f, 150.0f}, 92, "WaterSeaFront.xml", false},
        {{-120.0f, 40.5f * 60.0f}, {12.0f * 60.0f, 150.0f}, 7, "WaterSeaBack.xml", true},
        {{91.0f * 60.0f, 40.7f * 60.0f}, {12.0f * 60.0f, 150.0f}, 92, "WaterSeaFront.xml", false},
        {{91.0f * 60.0f, 40.5f * 60.0f}, {12.0f * 60.0f, 150.0f}, 7, "WaterSeaBack.xml", true},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(sea[i].origin.x, expected[i].origin.x, 1e-3f);
        EXPECT_NEAR(sea[i].origin.y, expected[i].origin.y, 1e-2f);
        EXPECT_EQ(sea[i].size, expected[i].size);
        EXPECT_EQ(sea[i].layer, expected[i].layer);
        EXPECT_EQ(sea[i].config, expected[i].config);
        EXPECT_EQ(sea[i].ripperConfig != nullptr, expected[i].ripper);
    }
}
} // namespace
