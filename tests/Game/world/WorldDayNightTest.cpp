// The day and night cycle on its own records, without a world or an engine: the phases, the
// ambient light level at points of each phase, the sky alphas, and that it changes nothing but
// the records it was given.
#include "Source/Game/world/WorldDayNight.h"
#include "Source/Game/render/Backgrounds.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Records the name of each event it hears.
class HeardEvents : public IContainer
{
public:
    HeardEvents(std::vector<std::string>& out, std::string name) : m_out(out), m_name(std::move(name)) {}
    void Invoke(const IArguments&) override { m_out.push_back(m_name); }
    IContainer* Clone() const override { return new HeardEvents(m_out, m_name); }

private:
    std::vector<std::string>& m_out;
    std::string m_name;
};

// "daytime" 60, "nighttime" 40, "risefalltime" 20; no gradient picture.
class WorldDayNightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Config* config = new Config();
        config->daytime = 60.0f;
        config->nighttime = 40.0f;
        config->risefalltime = 20.0f;
        for (const char* name : {"SunsetNightHasCome", "NightHasCome", "DayHasCome"})
            AddGlobalEventListener(HashString(name), GlobalEventListener{new HeardEvents(events, name), this});
    }
    void TearDown() override
    {
        RemoveGlobalEventListeners(this);
        Backgrounds::ReleaseInstance();
        Config::ReleaseInstance();
    }
    // Frames of half a second until the phase changes.
    void RunPhase(WorldDayNight& cycle)
    {
        const int32_t phase = cycle.GetPhase();
        for (int frames = 0; cycle.GetPhase() == phase && frames < 1000; ++frames)
            cycle.Update(0.5f, -1);
    }

    WorldDaylight daylight;
    WorldSkyClock clock;
    std::vector<std::string> events;
};

TEST_F(WorldDayNightTest, EachPhaseAtAQuarterOfItsTime)
{
    WorldDayNight cycle(daylight, clock);
    struct Case
    {
        int32_t phase;
        int32_t light;
        int32_t day, sunset, night;
        // The sky animation once the phase has ended (a half transition starts none).
        const char* sky;
    };
    // The frame at 5 s into each half transition (a quarter of the rise-and-fall time), at 10 s into
    // day and night. The dawn's light rises from the sunset sky's alpha, the dusk's falls from the
    // night sky's: one level apart at the same share.
    const Case cases[] = {
        {WorldDayNight::kPhaseDay, 255, 255, 0, 0, "day_night"},
        {WorldDayNight::kPhaseSunset, 255, 255, 127, 0, "day_night"},
        {WorldDayNight::kPhaseDusk, 145, 0, 255, 127, "night"},
        {WorldDayNight::kPhaseNight, 65, 0, 0, 255, "night_day"},
        {WorldDayNight::kPhaseDawn, 144, 0, 127, 255, "night_day"},
        {WorldDayNight::kPhaseSunrise, 255, 127, 255, 0, "day"},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(cycle.GetPhase(), c.phase);
        const float quarter =
            (c.phase == WorldDayNight::kPhaseDay || c.phase == WorldDayNight::kPhaseNight) ? 10.0f : 5.0f;
        while (clock.phaseTimer <= quarter)
            cycle.Update(0.5f, -1);
        EXPECT_EQ(daylight.ambientLight, c.light) << c.phase;
        EXPECT_EQ(clock.daySkyAlpha, c.day) << c.phase;
        EXPECT_EQ(clock.sunsetSkyAlpha, c.sunset) << c.phase;
        EXPECT_EQ(clock.nightSkyAlpha, c.night) << c.phase;
        EXPECT_EQ(daylight.baseColour, (Color3i{255, 255, 255})) << "no gradient: white";
        RunPhase(cycle);
        EXPECT_EQ(std::string(Backgrounds::Instance()->GetAnimationKey()), c.sky) << c.phase;
    }
    EXPECT_EQ(cycle.GetPhase(), WorldDayNight::kPhaseDay);
    EXPECT_EQ(events, (std::vector<std::string>{"SunsetNightHasCome", "NightHasCome", "DayHasCome"}));
}

TEST_F(WorldDayNightTest, TwoCyclesRunOnlyTheirOwnRecords)
{
    WorldDaylight otherLight;
    WorldSkyClock otherClock;
    otherLight.minimumLight = 70;
    WorldDayNight cycle(daylight, clock);
    WorldDayNight other(otherLight, otherClock);
    other.JumpToDusk();
    EXPECT_EQ(events, (std::vector<std::string>{"NightHasCome"}));
    // The other's whole dusk: its light falls to its own minimum while this one's day goes on.
    for (int i = 0; i < 21; ++i)
    {
        cycle.Update(0.5f, -1);
        other.Update(0.5f, -1);
    }
    EXPECT_EQ(other.GetPhase(), WorldDayNight::kPhaseNight);
    other.Update(0.5f, -1);
    EXPECT_EQ(otherLight.ambientLight, 120) << "70 / 255 x 185 + 70";
    EXPECT_EQ(cycle.GetPhase(), WorldDayNight::kPhaseDay);
    EXPECT_EQ(daylight.ambientLight, 255);
    EXPECT_EQ(clock.daySkyAlpha, 255);
    EXPECT_FLOAT_EQ(clock.phaseTimer, 10.5f);
    EXPECT_EQ(&cycle.GetClock(), &clock);
    EXPECT_EQ(&cycle.GetDaylight(), &daylight);
}
} // namespace
