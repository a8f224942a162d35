// The day and night cycle: the length of a whole cycle, the phases' alphas and ambient light
// levels, the events and sky animations, the blood moon, the colour sampled from the gradient,
// and lightning flashes.
#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Backgrounds.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "tests/Game/world/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using worldtest::WorldDataTest;

namespace
{
// "daytime" 60, "nighttime" 40, "risefalltime" 20, frames of half a second.
class DayNightTest : public WorldDataTest
{
protected:
    void SetUp() override
    {
        WorldDataTest::SetUp();
        Config* config = new Config();
        config->daytime = 60.0f;
        config->nighttime = 40.0f;
        config->risefalltime = 20.0f;
        for (const char* name : {"SunsetNightHasCome", "NightHasCome", "DayHasCome"})
            AddGlobalEventListener(HashString(name), GlobalEventListener{new EventRecorder(events, name), this});
    }
    void TearDown() override
    {
        RemoveGlobalEventListeners(this);
        WeatherFlashFlag = false;
        WeatherFlashTime = 0.0f;
        Backgrounds::ReleaseInstance();
        Config::ReleaseInstance();
        WorldDataTest::TearDown();
    }

    // Records the name of each event it hears.
    class EventRecorder : public IContainer
    {
    public:
        EventRecorder(std::vector<std::string>& out, std::string name) : m_out(out), m_name(std::move(name)) {}
        void Invoke(const IArguments&) override { m_out.push_back(m_name); }
        IContainer* Clone() const override { return new EventRecorder(m_out, m_name); }

    private:
        std::vector<std::string>& m_out;
        std::string m_name;
    };

    // Runs frames until the phase changes; returns how many frames that took.
    int RunPhase(float dt = 0.5f)
    {
        const int32_t phase = world.GetDayPhase();
        int frames = 0;
        while (world.GetDayPhase() == phase && frames < 100000)
        {
            world.UpdateDayNight(dt);
            ++frames;
        }
        return frames;
    }
    // A gradient whose column c is (c / 4, 0, 255 - c / 4), loaded as the masks stage does.
    void LoadGradient(int width)
    {
        FakeImageEngine::Picture picture{width, 1, {}, 1};
        for (int c = 0; c < width; ++c)
            picture.pixels.push_back(0xFF000000u | static_cast<uint32_t>(c / 4) << 16 |
                                     static_cast<uint32_t>(255 - c / 4));
        engine.pictures[u"gfx/templates/day_night"] = picture;
        dir.Write("data/masks.xml", "<masks/>");
        world.LoadMasks(String("data/masks.xml"));
        ASSERT_GE(world.GetDayNightGradient(), 0);
    }
    const World::RunningState& State() { return world.GetRunningState(); }

    std::vector<std::string> events;
};
} // namespace

TEST_F(DayNightTest, AWholeCycleAndItsEvents)
{
    // The strict ends of day and night come one frame after their length; the half transitions
    // end on the frame that reaches theirs, whose time the next phase's timer already holds.
    EXPECT_EQ(RunPhase(), 122) << "the first day starts at 0: 60 s and one frame";
    EXPECT_EQ(events, (std::vector<std::string>{"SunsetNightHasCome"}));
    EXPECT_EQ(Backgrounds::Instance()->GetAnimationKey(), "day_night");
    EXPECT_FALSE(Backgrounds::Instance()->IsAnimationLooping());
    EXPECT_EQ(RunPhase(), 20);
    EXPECT_EQ(events.back(), "NightHasCome");
    EXPECT_EQ(RunPhase(), 20);
    EXPECT_EQ(Backgrounds::Instance()->GetAnimationKey(), "night");
    EXPECT_TRUE(Backgrounds::Instance()->IsAnimationLooping());
    EXPECT_EQ(RunPhase(), 81);
    EXPECT_EQ(Backgrounds::Instance()->GetAnimationKey(), "night_day");
    EXPECT_EQ(RunPhase(), 20);
    EXPECT_EQ(RunPhase(), 20);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseDay);
    EXPECT_EQ(events, (std::vector<std::string>{"SunsetNightHasCome", "NightHasCome", "DayHasCome"}));
    EXPECT_EQ(Backgrounds::Instance()->GetAnimationKey(), "day");
    // From daybreak to daybreak: 60 + 10 + 10 + 40 + 10 + 10 s and a frame for each strict end.
    int frames = 0;
    for (int phase = 0; phase < 6; ++phase)
        frames += RunPhase();
    EXPECT_EQ(frames, 282);
}

TEST_F(DayNightTest, LightFallsOnlyOnceTheDuskBegins)
{
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetAmbientLight(), 255);
    RunPhase();
    EXPECT_EQ(world.GetAmbientLight(), 255) << "the frame that ends the day";
    // Sunset: the sunset sky fades in over 10 s while the light stays.
    for (int i = 0; i < 10; ++i)
        world.UpdateDayNight(0.5f);
    EXPECT_EQ(State().sunsetSkyAlpha, 127);
    EXPECT_EQ(State().daySkyAlpha, 255);
    EXPECT_EQ(world.GetAmbientLight(), 255);
    RunPhase();
    // Dusk: the night sky comes in and the light falls with it, halfway after 5 s.
    for (int i = 0; i < 10; ++i)
        world.UpdateDayNight(0.5f);
    EXPECT_EQ(State().nightSkyAlpha, 127);
    EXPECT_EQ(State().sunsetSkyAlpha, 255);
    EXPECT_EQ(State().daySkyAlpha, 0);
    EXPECT_EQ(world.GetAmbientLight(), 145);
    RunPhase();
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseNight);
    EXPECT_EQ(world.GetAmbientLight(), 65) << "the minimum light 35 gives a night of 65";
    EXPECT_EQ(State().nightSkyAlpha, 255);
    EXPECT_EQ(State().sunsetSkyAlpha, 0);
    // The running game raises the minimum for a moment: 70 / 255 x 185 + 70.
    world.SetMinimumLight(70);
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetAmbientLight(), 120);
}

TEST_F(DayNightTest, NoRiseAndFallTimeSkipsTheTransitions)
{
    Config::Instance()->risefalltime = 0.0f;
    RunPhase();
    for (int32_t phase : {World::kPhaseSunset, World::kPhaseDusk})
    {
        ASSERT_EQ(world.GetDayPhase(), phase);
        EXPECT_EQ(RunPhase(), 1) << phase;
    }
    EXPECT_EQ(State().sunsetSkyAlpha, 0) << "no ramp frame ran";
    RunPhase();
    EXPECT_EQ(RunPhase(), 1);
    EXPECT_EQ(RunPhase(), 1);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseDay);
}

TEST_F(DayNightTest, TheBloodMoonReddensTheNightAnimations)
{
    new GameObjectManager();
    auto* holder = new GameObject(String("scene"), true, false);
    holder->AddComponent(new Blackboard());
    Blackboard::SetValue(HashString("bloodmoon_active"), SimpleVariant(true));
    std::vector<std::string> keys;
    for (int phase = 0; phase < 6; ++phase)
    {
        RunPhase();
        keys.push_back(std::string(Backgrounds::Instance()->GetAnimationKey()));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"day_night_red", "day_night_red", "night_red", "night_day_red",
                                              "night_day_red", "day"}));
    delete GameObjectManager::InstanceIfExists();
}

TEST_F(DayNightTest, TheAmbientColourComesFromTheGradient)
{
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetAmbientColour(), (Color3i{255, 255, 255})) << "no gradient: white";
    LoadGradient(1024);
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetAmbientColour(), (Color3i{60, 60, 255})) << "column 0, plus 60";
    world.SetDayPhase(World::kPhaseNight);
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetAmbientColour(), (Color3i{188, 60, 187})) << "column 512";
    // Sunrise near its end: day alpha 252, position 1020, the last column of a narrow picture.
    LoadGradient(10);
    world.SetDayPhase(World::kPhaseSunrise);
    world.GetRunningState().phaseTimer = 9.9f;
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(State().daySkyAlpha, 252);
    EXPECT_EQ(world.GetAmbientColour(), (Color3i{62, 60, 255})) << "column 9";
    // A damaged save's alpha still samples inside the picture: the sunset ends into the dusk with
    // a night alpha of 5000, far beyond the last column.
    world.SetDayPhase(World::kPhaseSunset);
    world.GetRunningState().nightSkyAlpha = 5000;
    world.GetRunningState().phaseTimer = 100.0f;
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseDusk);
    EXPECT_EQ(world.GetAmbientColour(), (Color3i{62, 60, 255}));
}

TEST_F(DayNightTest, TheFlashCurve)
{
    struct Case
    {
        float time;
        float brightness;
    };
    const Case cases[] = {{0.0f, 0.0f},         {2.0f / 27.0f, 10.0f / 45.0f},
                          {4.0f / 27.0f, 1.0f}, {0.5f, 0.891667f},
                          {1.0f, 0.0f},         {3.0f, 0.0f}};
    for (const Case& c : cases)
    {
        WeatherFlashTime = c.time;
        EXPECT_NEAR(Weather::GetFlashBrightness(), c.brightness, 1e-5f) << c.time;
    }
}

TEST_F(DayNightTest, ALightningFlashBrightensTheNightInGrey)
{
    LoadGradient(1024);
    world.SetDayPhase(World::kPhaseNight);
    WeatherFlashFlag = true;
    WeatherFlashTime = 4.0f / 27.0f;
    for (int i = 0; i < 20; ++i)
    {
        world.UpdateDayNight(0.1f);
        // Full brightness give or take 0.1, never above 1.
        EXPECT_GE(world.GetAmbientLight(), 229);
        EXPECT_LE(world.GetAmbientLight(), 255);
        EXPECT_EQ(world.GetAmbientColour(),
                  (Color3i{world.GetAmbientLight(), world.GetAmbientLight(), world.GetAmbientLight()}));
    }
    // A flash that has faded out is raised to the phase's level.
    WeatherFlashTime = 1.0f;
    world.UpdateDayNight(0.1f);
    EXPECT_EQ(world.GetAmbientLight(), 65);
    WeatherFlashFlag = false;
    world.UpdateDayNight(0.1f);
    EXPECT_EQ(world.GetAmbientColour(), (Color3i{188, 60, 187}));
}

TEST_F(DayNightTest, TheEditorsWorldsStandStill)
{
    world.SetFogOfWar(false);
    world.GetRunningState().phaseTimer = 1000.0f;
    world.UpdateDayNight(0.5f);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseDay);
    EXPECT_EQ(world.GetRunningState().phaseTimer, 1000.0f);
    EXPECT_TRUE(events.empty());
}

TEST_F(DayNightTest, TheBackgroundShowsThePhaseAtItsProgress)
{
    // 5 s into each phase of a rise-and-fall time of 20 s.
    struct Case
    {
        int32_t phase;
        const char* key;
        bool loop;
        float fraction;
    };
    const Case cases[] = {
        {0, "day", true, 0.0f},   {1, "day_night", false, 0.25f}, {2, "day_night", false, 0.75f},
        {3, "night", true, 0.0f}, {4, "night_day", false, 0.25f}, {5, "night_day", false, 0.75f},
    };
    for (const Case& c : cases)
    {
        world.SetDayPhase(c.phase);
        world.GetRunningState().phaseTimer = 5.0f;
        world.UpdateDayNightBackground();
        EXPECT_EQ(std::string(Backgrounds::Instance()->GetAnimationKey()), c.key) << c.phase;
        EXPECT_EQ(Backgrounds::Instance()->IsAnimationLooping(), c.loop) << c.phase;
        EXPECT_FLOAT_EQ(Backgrounds::Instance()->GetAnimationFraction(), c.fraction) << c.phase;
    }
    // A phase outside 0..5 leaves the animation as it was.
    world.SetDayPhase(6);
    world.UpdateDayNightBackground();
    EXPECT_EQ(std::string(Backgrounds::Instance()->GetAnimationKey()), "night_day");
}

TEST_F(DayNightTest, TheDebugJumpsStartDuskOrSunriseAfresh)
{
    RunPhase();
    world.UpdateDayNight(3.0f);
    events.clear();
    world.JumpToDusk();
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseDusk);
    EXPECT_EQ(State().phaseTimer, 0.0f);
    // The daylight and the fade start at 0 too.
    EXPECT_EQ(State().daySkyAlpha, 0);
    EXPECT_EQ(State().sunsetSkyAlpha, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"NightHasCome"}));
    // The dusk runs its whole half transition into the night: 10 s in frames of 0.5 s, the timer
    // starting at 0 rather than one frame in as after a sunset.
    EXPECT_EQ(RunPhase(), 21);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseNight);

    events.clear();
    world.UpdateDayNight(0.5f);
    ASSERT_EQ(State().sunsetSkyAlpha, 0);
    ASSERT_EQ(State().nightSkyAlpha, 255);
    world.GetRunningState().daySkyAlpha = 40;
    world.GetRunningState().sunsetSkyAlpha = 90;
    world.JumpToDawn();
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseSunrise);
    EXPECT_EQ(State().phaseTimer, 0.0f);
    EXPECT_EQ(State().daySkyAlpha, 0);
    EXPECT_EQ(State().sunsetSkyAlpha, 0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(RunPhase(), 21);
    EXPECT_EQ(world.GetDayPhase(), World::kPhaseDay);
}
