// The showers' drops: how many are spawned at the view's top by intensity, width, fade and zoom,
// the thinned range edges, a stopped shower's end, the ground line's merged runs and connectors,
// the strips a camera move uncovers, and drops ending on the ground.
#include "Source/Game/environment/Precipitation.h"
#include "Source/Game/environment/Rain.h"
#include "Source/Game/environment/Snow.h"
#include "tests/Game/environment/WeatherWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
using weathertest::WeatherWorldTest;

class PrecipitationTest : public WeatherWorldTest
{
protected:
    // A rain at full ramp-in; an unlimited range unless edges are given.
    Ref<Rain> MakeRain(float intensity, float left = 0.0f, float right = 0.0f)
    {
        Ref<Rain> rain(new Rain(intensity));
        rain->leftEdge = left;
        rain->rightEdge = right;
        rain->SetRampIn(1.0f);
        return rain;
    }
};

TEST_F(PrecipitationTest, SpawnsAtTheViewTopByIntensityWidthFadeAndZoom)
{
    // The view is 800 pixels wide: n = intensity * width * zoom a second, of which
    // max(int(n * dt), 1) come each update, but never more than n / 10.
    struct Case
    {
        const char* what;
        float intensity;
        float zoom;
        float dt;
        size_t expected;
    };
    const Case cases[] = {
        {"a light shower at 60 updates a second: one drop", 0.1f, 1.0f, 1.0f / 60.0f, 1},
        {"a long update is capped at a tenth of n", 0.1f, 1.0f, 0.5f, 8},
        {"n below 10 spawns nothing", 0.01f, 1.0f, 0.5f, 0},
        {"zoomed out to 0.5: the view is twice as wide, n the same", 0.1f, 0.5f, 0.5f, 8},
        {"zoomed in to 2: the view is half as wide, the zoom counts as 1", 0.1f, 2.0f, 0.5f, 4},
    };
    for (const Case& c : cases)
    {
        Scale::Instance()->SetZoomEntry(Scale::kLiveZoomIndex, c.zoom);
        Flat(60, 40, 36);
        const float viewWidth = world.GetViewSize().x;
        Ref<Rain> rain = MakeRain(c.intensity);
        rain->Update(c.dt);
        EXPECT_EQ(rain->CountDrops(), c.expected) << c.what;
        for (const PrecipitationSlot& slot : rain->GetDrops())
            if (slot.used)
            {
                EXPECT_EQ(slot.drop.position.y, 0.0f) << c.what << ": spawned at the view's top";
                EXPECT_GE(slot.drop.position.x, -Precipitation::kSpawnMargin) << c.what;
                EXPECT_LE(slot.drop.position.x, viewWidth + Precipitation::kSpawnMargin) << c.what;
            }
    }
}

TEST_F(PrecipitationTest, ARangeSpawnsOnlyOverItsVisiblePart)
{
    Flat(60, 40, 36);
    // 150 units of intensity 0.05: n = 7, below 10, so nothing falls from the top.
    Ref<Rain> thin = MakeRain(0.05f, 100.0f, 250.0f);
    for (int32_t i = 0; i < 60; ++i)
        thin->Update(0.1f);
    EXPECT_EQ(thin->CountDrops(), 0u);

    // A range off the view spawns nothing at all.
    Ref<Rain> away = MakeRain(0.5f, 2000.0f, 2600.0f);
    for (int32_t i = 0; i < 60; ++i)
        away->Update(0.1f);
    EXPECT_EQ(away->CountDrops(), 0u);

    // A range of 600 units: drops only within the spawn margin of its edges.
    Ref<Rain> wide = MakeRain(0.1f, 100.0f, 700.0f);
    size_t seen = 0;
    for (int32_t i = 0; i < 60; ++i)
    {
        wide->Update(1.0f / 60.0f);
        for (const PrecipitationSlot& slot : wide->GetDrops())
            if (slot.used && slot.drop.position.y == 0.0f)
            {
                ++seen;
                EXPECT_GE(slot.drop.position.x, 100.0f - Precipitation::kSpawnMargin);
                EXPECT_LE(slot.drop.position.x, 700.0f + Precipitation::kSpawnMargin);
            }
    }
    EXPECT_GT(seen, 0u);
}

TEST_F(PrecipitationTest, AStoppedShowerFadesThenFinishesOneUpdateAfterItsLastDrop)
{
    Flat(60, 40, 36);
    Ref<Rain> rain = MakeRain(0.1f);
    rain->Update(0.1f);
    rain->Stop();
    const float fade = rain->GetFade();
    rain->Stop();
    EXPECT_EQ(rain->GetFade(), fade) << "a second Stop does nothing";
    for (int32_t i = 0; i < 49; ++i)
        rain->Update(0.1f);
    EXPECT_TRUE(rain->IsEmitting()) << "the fade takes 5 s";
    rain->Update(0.2f);
    EXPECT_FALSE(rain->IsEmitting());
    // Spawning thinned out before the fade ended (n fell below 10); a drop still falling keeps the
    // shower alive until the update after it ended.
    EXPECT_TRUE(rain->IsFinished());
    rain->SpawnDropAt(vec2f(100.0f, 0.0f));
    int32_t updates = 0;
    do
    {
        rain->Update(0.05f);
        ++updates;
        EXPECT_FALSE(rain->IsFinished()) << "the drop was live at update " << updates;
    } while (rain->CountDrops() > 0 && updates < 100);
    EXPECT_LT(updates, 100);
    rain->Update(0.05f);
    EXPECT_TRUE(rain->IsFinished());
}

TEST_F(PrecipitationTest, GroundLineMergesEqualRowsAndJoinsStepsOfAThirdOfACell)
{
    // Each case is a world of four columns; the ground line's segments as (x1, y1, x2, y2) in
    // cells times 5 (a fifth of a cell is one unit).
    struct Case
    {
        const char* what;
        std::vector<std::string> rows;
        std::vector<std::array<int32_t, 4>> segments;
    };
    const Case cases[] = {
        {"flat ground: one segment", {"....", "....", "....", "####", "####", "####", "####"}, {{{0, 15, 20, 15}}}},
        {"a step of a row: a connector between the runs",
         {"....", "....", "..##", "####", "####", "####", "####"},
         {{{0, 15, 10, 15}}, {{10, 15, 10, 10}}, {{10, 10, 20, 10}}}},
        {"water four fifths deep over a row lower: less than a third, no connector",
         {"....", "....", "44##", "####", "####", "####", "####"},
         {{{0, 11, 10, 11}}, {{10, 10, 20, 10}}}},
        {"water two fifths deep over a row lower: a connector",
         {"....", "....", "22##", "####", "####", "####", "####"},
         {{{0, 13, 10, 13}}, {{10, 13, 10, 10}}, {{10, 10, 20, 10}}}},
    };
    for (const Case& c : cases)
    {
        Paint(c.rows, 3);
        Precipitation::BuildSurfaceLine();
        const std::vector<GroundSegment>& line = Precipitation::GetSurfaceLine();
        const float unit = Cell() / 5.0f;
        std::vector<std::array<int32_t, 4>> got;
        for (const GroundSegment& s : line)
            got.push_back(
                {static_cast<int32_t>(std::lround(s.x1 / unit)), static_cast<int32_t>(std::lround(s.y1 / unit)),
                 static_cast<int32_t>(std::lround(s.x2 / unit)), static_cast<int32_t>(std::lround(s.y2 / unit))});
        EXPECT_EQ(got, c.segments) << c.what;
    }
}

TEST_F(PrecipitationTest, ACameraMoveFillsTheUncoveredStripButNotBelowTheLowestDrop)
{
    Flat(100, 60, 56);
    Ref<Rain> rain(new Rain(0.1f));
    // Ramp-in 0: the first update spawns nothing; a drop near the view's bottom falls below it.
    rain->SpawnDropAt(vec2f(100.0f, 550.0f));
    rain->Update(0.1f);
    EXPECT_GT(rain->GetLowestDrop(), 600.0f);
    EXPECT_EQ(rain->CountDrops(), 0u);
    rain->SetRampIn(1.0f);

    // Standing still fills nothing.
    rain->UpdatePaused(0.1f);
    EXPECT_EQ(rain->CountDrops(), 0u);

    // A move by a whole view to the right: a strip of 800 x 600, 0.1 * 800 * 600 / 1200 = 40 drops.
    MoveCamera(vec2f(-800.0f, 0.0f));
    rain->UpdatePaused(0.1f);
    EXPECT_EQ(rain->CountDrops(), 40u);
    for (const PrecipitationSlot& slot : rain->GetDrops())
        if (slot.used)
        {
            EXPECT_GE(slot.drop.position.x, 800.0f);
            EXPECT_LE(slot.drop.position.x, 1600.0f);
            EXPECT_LE(slot.drop.position.y, 600.0f);
        }

    // A move downwards below every drop so far fills nothing: no rain was seen falling there.
    Ref<Rain> other(new Rain(0.1f));
    other->SetRampIn(1.0f);
    other->UpdatePaused(0.1f);
    MoveCamera(vec2f(-800.0f, -600.0f));
    other->UpdatePaused(0.1f);
    EXPECT_EQ(other->CountDrops(), 0u);
}

TEST_F(PrecipitationTest, DropsEndOnTheGroundLineAndSnowSways)
{
    Flat(60, 40, 10);
    const float ground = 10.0f * Cell();
    Ref<Rain> rain(new Rain(0.1f));
    rain->SpawnDropAt(vec2f(200.0f, ground - 5.0f));
    Precipitation::BuildSurfaceLine();
    rain->Update(0.05f);
    EXPECT_EQ(rain->CountDrops(), 0u) << "the drop crossed the ground line";

    Ref<Snow> snow(new Snow(0.1f));
    snow->SpawnDropAt(vec2f(200.0f, 10.0f));
    snow->Update(0.01f);
    ASSERT_EQ(snow->CountDrops(), 1u);
    const PrecipitationDrop& flake = snow->GetDrops().front().drop;
    EXPECT_GE(flake.velocity.y, 50.0f);
    EXPECT_LE(flake.velocity.y, 150.0f);
    const float degrees = std::fmod(flake.position.x + flake.position.y, 360.0f);
    EXPECT_NEAR(flake.drawOffset.x, 10.0f * std::sin(degrees * 3.14159265f / 180.0f), 1e-3f);
    EXPECT_EQ(snow->GetKind(), Precipitation::kKindSnow);
}

TEST_F(PrecipitationTest, IdsAreTheHashOfRandomBytes)
{
    Random::Seed(5);
    const uint64_t first = Precipitation::MakeId();
    Random::Seed(5);
    uint64_t expected = 5381;
    for (int32_t i = 0; i < 64; ++i)
        expected =
            expected * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(Random::Range(1, 255))));
    EXPECT_EQ(first, expected);
    EXPECT_NE(Precipitation::MakeId(), first);
}
} // namespace
