// The point lights: their sum at a point, their reach, exploring lights, the registry's order,
// the band view kept in step with moving lights, and the behaviour that gives objects a light.
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/BucketLists.h"
#include "Source/Game/render/DLightCell.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/DynamicLightBehaviour.h"
#include "tests/Game/render/FakeLightWorld.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

using lighttest::FakeLightWorld;

namespace
{
constexpr Color3i kRed{255, 0, 0};
constexpr Color3i kWhite{255, 255, 255};

class DynamicLightingTest : public ::testing::Test
{
protected:
    void SetUp() override { new DynamicLighting(); }
    void TearDown() override { DynamicLighting::ReleaseInstance(); }

    // A light that follows a point, switched on.
    std::unique_ptr<DLightPos> Light(float x, float y, int32_t range, float intensity, const Color3i& colour)
    {
        auto light = std::make_unique<DLightPos>(vec2f(x, y), range, intensity, colour, true);
        light->SetActive(true);
        return light;
    }
    Color3i At(float x, float y) { return DynamicLighting::Instance()->ColorAt(world, vec2f(x, y)); }

    FakeLightWorld world;
};
} // namespace

TEST_F(DynamicLightingTest, ALightAtItsOwnPositionAddsTwoHundredOfItsColour)
{
    auto light = Light(100.0f, 100.0f, 3, 1.0f, kRed);
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{200, 0, 0}));
    // Half an intensity, a quarter of the reach squared away: 100 - 100 / 4 = 75.
    light->SetIntensity(0.5f);
    EXPECT_EQ(At(160.0f, 100.0f), (Color3i{75, 0, 0}));
}

TEST_F(DynamicLightingTest, ReachEndsJustShortOfRangeTimesCellSize)
{
    // Range 3 in a 40-unit grid: 120 units away is not inside.
    auto light = Light(100.0f, 100.0f, 3, 1.0f, kWhite);
    EXPECT_EQ(At(220.0f, 100.0f), (Color3i{0, 0, 0}));
    EXPECT_EQ(At(100.0f, 220.0f), (Color3i{0, 0, 0}));
    // 119 units: 200 - 200 x 14161 / 14400 = 3.3.
    EXPECT_EQ(At(219.0f, 100.0f), (Color3i{3, 3, 3}));
}

TEST_F(DynamicLightingTest, SaturatedChannelsDoNotStopTheSumOnlyWhiteDoes)
{
    auto a = Light(100.0f, 100.0f, 3, 1.0f, kRed);
    auto b = Light(100.0f, 100.0f, 3, 1.0f, kRed);
    auto green = Light(100.0f, 100.0f, 3, 1.0f, Color3i{0, 255, 0});
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{255, 200, 0}));

    // Once white, later lights are not looked at: an exploring light after it reveals nothing.
    auto white = Light(100.0f, 100.0f, 3, 2.0f, kWhite);
    auto explorer = Light(100.0f, 100.0f, 3, 1.0f, kWhite);
    explorer->SetExplore(true);
    world.hidden.insert({2, 2});
    EXPECT_EQ(At(100.0f, 100.0f), kWhite);
    EXPECT_TRUE(world.reveals.empty());
}

TEST_F(DynamicLightingTest, OnlyActiveLightsShineAndLightsStartSwitchedOff)
{
    DLightPos light(vec2f(100.0f, 100.0f), 3, 1.0f, kRed, true);
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{0, 0, 0}));
    light.SetActive(true);
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{200, 0, 0}));
    // An unregistered light never counts.
    DLightPos loose(vec2f(100.0f, 100.0f), 3, 1.0f, Color3i{0, 0, 255}, false);
    loose.SetActive(true);
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{200, 0, 0}));
}

TEST_F(DynamicLightingTest, MovingAndChangingLightsAreSeenAtOnce)
{
    auto light = Light(100.0f, 100.0f, 2, 1.0f, kRed);
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{200, 0, 0}));
    light->SetPosition(vec2f(1000.0f, 2000.0f));
    EXPECT_EQ(At(100.0f, 100.0f), (Color3i{0, 0, 0}));
    EXPECT_EQ(At(1000.0f, 2000.0f), (Color3i{200, 0, 0}));
    light->SetColour(Color3i{0, 0, 255});
    EXPECT_EQ(At(1000.0f, 2000.0f), (Color3i{0, 0, 200}));
    light->SetRange(0);
    EXPECT_EQ(At(1000.0f, 2000.0f), (Color3i{0, 0, 0}));
    light.reset();
    EXPECT_TRUE(DynamicLighting::Instance()->GetLights().empty()) << "a destroyed light leaves the registry";
}

TEST_F(DynamicLightingTest, LightsKnowTheirCellAndPosition)
{
    DLightCell cell(vec2i(3, 4), 2, 1.0f, kWhite, false);
    EXPECT_EQ(cell.GetPosition(40), vec2f(140.0f, 180.0f));
    EXPECT_EQ(cell.GetCell(40), vec2i(3, 4));
    EXPECT_TRUE(cell.IsActive());
    DLightPos pos(vec2f(139.0f, 81.0f), 2, 1.0f, kWhite, false);
    EXPECT_EQ(pos.GetCell(40), vec2i(3, 2));
    EXPECT_FALSE(pos.IsActive());
}

TEST_F(DynamicLightingTest, RemovingALightPutsTheLastInItsPlace)
{
    auto a = Light(0, 0, 1, 1.0f, kWhite);
    auto b = Light(0, 0, 1, 1.0f, kWhite);
    auto c = Light(0, 0, 1, 1.0f, kWhite);
    auto d = Light(0, 0, 1, 1.0f, kWhite);
    b.reset();
    EXPECT_EQ(DynamicLighting::Instance()->GetLights(), (std::vector<DLight*>{a.get(), d.get(), c.get()}));
    DynamicLighting::Instance()->Remove(b.get());
    EXPECT_EQ(DynamicLighting::Instance()->GetLights().size(), 3u)
        << "removing a light that is not there changes nothing";
}

TEST_F(DynamicLightingTest, AnExploringLightRevealsAroundItsCellWhenASampledCellIsHidden)
{
    // Light in cell (5, 5), range 2: the samples are its cell and the cells two away in the four
    // directions.
    auto light = Light(220.0f, 220.0f, 2, 1.0f, kWhite);
    light->SetExplore(true);
    world.hidden = {{6, 6}, {4, 4}};
    At(220.0f, 220.0f);
    EXPECT_TRUE(world.reveals.empty()) << "no sampled cell is hidden";
    world.hidden.insert({5, 7});
    At(220.0f, 220.0f);
    ASSERT_EQ(world.reveals.size(), 1u);
    EXPECT_EQ(world.reveals[0], (std::array<int32_t, 3>{5, 5, 2}));
    // Out of reach of the point, the light explores nothing.
    world.reveals.clear();
    world.hidden.insert({5, 5});
    At(900.0f, 900.0f);
    EXPECT_TRUE(world.reveals.empty());
}

TEST_F(DynamicLightingTest, ThePatchViewGivesWhatEveryLightInTurnGives)
{
    // Sixty-four lights of every range over a field, against the plain sum over all of them,
    // after the lights moved, for points on and between the patch edges.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-200.0f, 3000.0f);
    std::uniform_int_distribution<int32_t> range(0, 8), channel(0, 255);
    std::vector<std::unique_ptr<DLightPos>> lights;
    for (int i = 0; i < 64; ++i)
        lights.push_back(Light(place(random), place(random), range(random), 0.25f + 0.01f * i,
                               Color3i(channel(random), channel(random), channel(random))));
    const auto plain = [&](float x, float y) {
        Color3i sum;
        for (const DLight* light : DynamicLighting::Instance()->GetLights())
        {
            const vec2f p = light->GetPosition(40);
            const float dx = x - p.x, dy = y - p.y, d2 = dx * dx + dy * dy;
            const float reach = static_cast<float>(40 * light->GetRange() * 40 * light->GetRange());
            if (!light->IsActive() || !(d2 < reach))
                continue;
            const float f = light->GetIntensity() * 200.0f;
            const int32_t w = static_cast<int32_t>(f - f * d2 / reach);
            sum.r = std::clamp(sum.r + light->GetColour().r * w / 255, 0, 255);
            sum.g = std::clamp(sum.g + light->GetColour().g * w / 255, 0, 255);
            sum.b = std::clamp(sum.b + light->GetColour().b * w / 255, 0, 255);
            if (sum == kWhite)
                break;
        }
        return sum;
    };
    for (int round = 0; round < 3; ++round)
    {
        for (int i = 0; i < 1500; ++i)
        {
            // Rows of one cell and columns of eight: some points on their edges.
            const float x = i % 5 == 0 ? std::floor(place(random) / 320.0f) * 320.0f : place(random);
            const float y = i % 3 == 0 ? std::floor(place(random) / 40.0f) * 40.0f : place(random);
            ASSERT_EQ(At(x, y), plain(x, y)) << x << ", " << y << " in round " << round;
        }
        for (auto& light : lights)
            light->SetPosition(vec2f(place(random), place(random)));
        lights[static_cast<size_t>(round)]->SetActive(false);
    }
}

namespace
{
class DynamicLightBehaviourTest : public DynamicLightingTest
{
protected:
    void SetUp() override
    {
        DynamicLightingTest::SetUp();
        m_manager = new GameObjectManager();
    }
    void TearDown() override
    {
        delete GameObjectManager::InstanceIfExists();
        DynamicLightingTest::TearDown();
    }
    // A behaviour configured with the given parameter elements, awake.
    static DynamicLightBehaviour* Configured(DynamicLightBehaviour& behaviour, const char* parameters)
    {
        behaviour.SetConfigText((std::string("<light>") + parameters + "</light>").c_str());
        behaviour.LoadConfig();
        behaviour.Awake();
        return &behaviour;
    }

    GameObjectManager* m_manager = nullptr;
};
} // namespace

TEST_F(DynamicLightBehaviourTest, ParametersKeepTheirDefaultsUnlessGivenProperly)
{
    struct Case
    {
        const char* parameters;
        int32_t radius;
        float intensity;
        std::array<float, 3> colour;
        bool explore;
    };
    const Case cases[] = {
        {"", 3, 1.0f, {1, 1, 1}, false},
        {R"(<radius value="5"/><intensity value="0.5"/><explore value="true"/>)", 5, 0.5f, {1, 1, 1}, true},
        {R"(<radius value="0"/><intensity value="0"/><explore value="yes"/>)", 3, 1.0f, {1, 1, 1}, false},
        {R"(<color value="1|0"/>)", 3, 1.0f, {1, 1, 1}, false},
        {R"(<color value="1|0|0"/>)", 3, 1.0f, {1, 0, 0}, false},
        {R"(<color value="0.5|x|0.25|1"/>)", 3, 1.0f, {0.5f, 0, 0.25f}, false},
    };
    for (const Case& c : cases)
    {
        DynamicLightBehaviour behaviour;
        Configured(behaviour, c.parameters);
        EXPECT_EQ(behaviour.GetRadius(), c.radius) << c.parameters;
        EXPECT_FLOAT_EQ(behaviour.GetIntensity(), c.intensity) << c.parameters;
        EXPECT_EQ(behaviour.GetColour(), c.colour) << c.parameters;
        EXPECT_EQ(behaviour.IsExplore(), c.explore) << c.parameters;
    }
    // A missing explore keeps what was set; any other text clears it.
    DynamicLightBehaviour behaviour;
    Configured(behaviour, R"(<explore value="true"/>)");
    behaviour.SetConfigText("<light><radius value=\"2\"/></light>");
    behaviour.LoadConfig();
    behaviour.LoadParameters();
    EXPECT_TRUE(behaviour.IsExplore());
}

TEST_F(DynamicLightBehaviourTest, TheLightFollowsItsObjectAndGoesWithIt)
{
    auto* object = new GameObject(String("lamp carrier"), true, false);
    auto* behaviour = new DynamicLightBehaviour();
    behaviour->SetConfigText("<light><color value=\"1|0|0\"/><radius value=\"2\"/></light>");
    object->AddComponent(behaviour);
    object->GetTransform()->SetPosition(vec2f(400.0f, 300.0f));
    m_manager->Update(0.016f);
    ASSERT_NE(behaviour->GetLight(), nullptr);
    EXPECT_EQ(behaviour->GetLight()->GetColour(), kRed);
    EXPECT_EQ(At(400.0f, 300.0f), (Color3i{200, 0, 0}));
    EXPECT_EQ(At(400.0f, 380.0f), (Color3i{0, 0, 0})) << "radius 2 reaches less than 80 units";

    object->GetTransform()->SetPosition(vec2f(600.0f, 300.0f));
    m_manager->Update(0.016f);
    EXPECT_EQ(At(400.0f, 300.0f), (Color3i{0, 0, 0}));
    EXPECT_EQ(At(600.0f, 300.0f), (Color3i{200, 0, 0}));

    behaviour->ReleaseLight();
    EXPECT_TRUE(DynamicLighting::Instance()->GetLights().empty());
}

// The lights' patch lists are rebuilt over an area that widens a row at a time as a colony's
// lights spread: the lists keep their right contents and allocate only now and then, not at
// every widening.
TEST(BucketListsTest, ListsRebuiltOverAWideningAreaSeldomAllocate)
{
    std::vector<uint32_t> start;
    std::vector<uint32_t> entries;
    // Item i lies in buckets i and i + 1 of n.
    const auto build = [&](size_t n) {
        BuildBucketLists(n, start, entries, [n](auto&& emit) {
            for (uint32_t i = 0; i + 1 < n; ++i)
            {
                emit(i, i);
                emit(i + 1, i);
            }
        });
    };
    build(1000);
    testsupport::allocprobe::Arm();
    for (size_t n = 1001; n <= 1600; ++n)
        build(n);
    const int allocations = testsupport::allocprobe::Disarm();
    EXPECT_LE(allocations, 4);
    const size_t n = 1600;
    ASSERT_EQ(start.size(), n + 1);
    EXPECT_EQ(start[0], 0u);
    EXPECT_EQ(start[1], 1u);
    EXPECT_EQ(start[n], static_cast<uint32_t>(2 * (n - 1)));
    // Bucket 5 holds item 4, then item 5, in the order given.
    EXPECT_EQ(start[6] - start[5], 2u);
    EXPECT_EQ(entries[start[5]], 4u);
    EXPECT_EQ(entries[start[5] + 1], 5u);
}
