// The endless cycle of day, sunset, dusk, night, dawn and sunrise: the two records it runs (the
// daylight that the light queries read, the clock and sky alphas that the state block keeps) and
// the class that advances them.
#pragma once

#include "core/Color3i.h"

#include <cstdint>

// The cycle's clock, kept with the world's running state: the seconds into the phase and the
// alphas of the day, sunset and night skies that the sky drawing blends.
struct WorldSkyClock
{
    float phaseTimer = 0.0f;
    int32_t daySkyAlpha = 255;
    int32_t nightSkyAlpha = 0;
    int32_t sunsetSkyAlpha = 0;
};

// The daylight, kept with the level's state: the phase, the ambient light level (255 by day, down
// to the minimum light at night), the minimum light, and the ambient colour that tints daylight.
struct WorldDaylight
{
    // The ambient colour: the day and night tint of daylight.
    Color3i baseColour{255, 255, 255};
    int32_t ambientLight = 255;
    int32_t minimumLight = 35;
    int32_t dayPhase = 0;
};

// Runs the cycle over the two records it is given, which must outlive it. It reads the phase
// lengths from the configuration ("daytime", "nighttime", "risefalltime"), sends the events at
// sunset ("SunsetNightHasCome"), nightfall ("NightHasCome") and daybreak ("DayHasCome"), and plays
// the sky animations on the background layers (their "_red" forms while the blood moon is up).
class WorldDayNight
{
public:
    // Whether the blood moon is up (the creatures' blackboard keeps it): the night's sky shows its
    // red form. The job layer installs the query at program start; without it the moon is never
    // red.
    using BloodMoonQuery = bool (*)();
    static void SetBloodMoonQuery(BloodMoonQuery query);

    // Phases of the cycle.
    static constexpr int32_t kPhaseDay = 0;
    static constexpr int32_t kPhaseSunset = 1;
    static constexpr int32_t kPhaseDusk = 2;
    static constexpr int32_t kPhaseNight = 3;
    static constexpr int32_t kPhaseDawn = 4;
    static constexpr int32_t kPhaseSunrise = 5;

    WorldDayNight(WorldDaylight& daylight, WorldSkyClock& clock) : m_daylight(daylight), m_clock(clock) {}
    WorldDayNight(const WorldDayNight&) = delete;
    WorldDayNight& operator=(const WorldDayNight&) = delete;

    // One frame: the phase moves on once its time has run (day and night end the frame after
    // their length, a half transition on the frame that reaches it), the sky alphas ramp, the
    // ambient light level falls from 255 to the minimum light over the dusk and rises over the
    // dawn, and the ambient colour is the day and night gradient's top row at the cycle's
    // position plus 60 (white without a gradient; -1 none). A lightning flash sets a grey light
    // at least as bright as the phase's. The clock then grows by dt.
    void Update(float dt, int32_t gradient);
    // Shows the sky animation of the phase at the phase's progress ("day" and "night" loop; the
    // transitions "day_night" and "night_day" at the share of the rise-and-fall time passed);
    // nothing for a phase outside 0..5.
    void UpdateBackground() const;
    // The debug jumps: to dusk (with the event "NightHasCome") or to sunrise, at the start of the
    // phase, the day and sunset skies' alphas 0. The next Update sets the sky and the light.
    void JumpToDusk();
    void JumpToDawn();

    int32_t GetPhase() const { return m_daylight.dayPhase; }
    const WorldDaylight& GetDaylight() const { return m_daylight; }
    const WorldSkyClock& GetClock() const { return m_clock; }

private:
    WorldDaylight& m_daylight;
    WorldSkyClock& m_clock;
};
