// The endless cycle of day, sunset, dusk, night, dawn and sunrise: the sky layers' alphas, the
// ambient light level that the light queries start from, the ambient colour sampled from the day
// and night gradient, the sky animation and the events at sunset, nightfall and daybreak
// (WorldDayNight).
#include "Source/Game/world/WorldDayNight.h"

#include "Source/Game/world/IWorldEnvironment.h"

#include "Source/Game/render/Backgrounds.h"
#include "Source/Game/render/LightColour.h"
#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "framework/engBaseObject.h"

#include <algorithm>

namespace
{
WorldDayNight::BloodMoonQuery s_bloodMoonQuery = nullptr;

// Starts the sky animation of the phase on the background layers; the night-related ones have a
// red form while the blood moon is up.
String SkyKey(const char* name)
{
    String key(name);
    if (key != "day" && s_bloodMoonQuery && s_bloodMoonQuery())
        key += "_red";
    return key;
}

void PlaySky(const char* name, bool loop) { Backgrounds::Instance()->PlayAnimation(SkyKey(name), loop, 0.0f); }

// A transition's animation shown at the progress of the phase.
void PlaySkyAt(const char* name, float progress)
{
    Backgrounds::Instance()->PlayAnimation(SkyKey(name), false, progress);
}

// Red, green and blue of the gradient's top row at the position (0..1023 across the picture),
// white without a picture.
Color3i SampleGradient(int32_t gradient, int32_t position)
{
    IEngine* engine = engGetEngine();
    int width = 0, height = 0;
    if (!engine || gradient < 0 || !engine->GetImageDataSize(gradient, &width, &height) || width < 1 || height < 1)
        return LightColour::kWhite;
    const uint32_t* pixels = engine->GetImageDataPixels(gradient);
    if (!pixels)
        return LightColour::kWhite;
    // Alphas read from a damaged save could point outside the picture.
    const int32_t column =
        std::clamp(static_cast<int32_t>((static_cast<int64_t>(width) * position) / 1024), 0, width - 1);
    const uint32_t argb = pixels[column];
    engine->UnlockImageDataPixels(gradient);
    return Color3i(static_cast<int32_t>((argb >> 16) & 0xFF), static_cast<int32_t>((argb >> 8) & 0xFF),
                   static_cast<int32_t>(argb & 0xFF));
}
} // namespace

void WorldDayNight::SetBloodMoonQuery(BloodMoonQuery query) { s_bloodMoonQuery = query; }

void WorldDayNight::UpdateBackground() const
{
    // The phase's animation, whether it loops, and how far into it the phase is.
    const float t = m_clock.phaseTimer;
    const float r = Config::Instance()->risefalltime;
    const float progress = r > 0.0f ? t / r : 0.0f;
    const float secondHalf = r > 0.0f ? (t + r / 2) / r : 0.0f;
    switch (m_daylight.dayPhase)
    {
    case kPhaseDay: PlaySky("day", true); break;
    case kPhaseSunset: PlaySkyAt("day_night", progress); break;
    case kPhaseDusk: PlaySkyAt("day_night", secondHalf); break;
    case kPhaseNight: PlaySky("night", true); break;
    case kPhaseDawn: PlaySkyAt("night_day", progress); break;
    case kPhaseSunrise: PlaySkyAt("night_day", secondHalf); break;
    default: break;
    }
}

// The debug jumps start the phase afresh: its time, the daylight (the day sky's alpha) and the
// fade (the sunset sky's alpha) all 0; the cycle's next frame takes over from there.
void WorldDayNight::JumpToDusk()
{
    m_daylight.dayPhase = kPhaseDusk;
    m_clock.phaseTimer = 0.0f;
    m_clock.sunsetSkyAlpha = 0;
    m_clock.daySkyAlpha = 0;
    SendGlobalEvent(EventName("NightHasCome"));
}

void WorldDayNight::JumpToDawn()
{
    m_daylight.dayPhase = kPhaseSunrise;
    m_clock.phaseTimer = 0.0f;
    m_clock.sunsetSkyAlpha = 0;
    m_clock.daySkyAlpha = 0;
}

void WorldDayNight::Update(float dt, int32_t gradient)
{
    const Config* config = Config::Instance();
    WorldSkyClock& s = m_clock;
    float& t = s.phaseTimer;
    const float half = config->risefalltime * 0.5f;
    // The share of a half transition that has passed, 0..255. A transition of no length (or a
    // timer read from a damaged save) gives no ramp.
    const auto ramp = [&]() -> int32_t {
        if (!(half > 0.0f) || t < 0.0f)
            return 0;
        return static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(t * 255.0f)) / half);
    };

    switch (m_daylight.dayPhase)
    {
    case kPhaseDay:
        if (t > config->daytime)
        {
            SendGlobalEvent(EventName("SunsetNightHasCome"));
            t = 0.0f;
            m_daylight.dayPhase = kPhaseSunset;
            PlaySky("day_night", false);
        }
        break;
    case kPhaseSunset:
        if (t >= half)
        {
            t = 0.0f;
            m_daylight.dayPhase = kPhaseDusk;
            s.daySkyAlpha = 0;
            SendGlobalEvent(EventName("NightHasCome"));
        }
        else
        {
            s.sunsetSkyAlpha = ramp();
            s.daySkyAlpha = 255;
        }
        break;
    case kPhaseDusk:
        if (t >= half)
        {
            t = 0.0f;
            m_daylight.dayPhase = kPhaseNight;
            s.sunsetSkyAlpha = 0;
            PlaySky("night", true);
        }
        else
        {
            s.sunsetSkyAlpha = 255;
            s.nightSkyAlpha = ramp();
        }
        break;
    case kPhaseNight:
        if (t > config->nighttime)
        {
            t = 0.0f;
            m_daylight.dayPhase = kPhaseDawn;
            PlaySky("night_day", false);
        }
        else
        {
            s.sunsetSkyAlpha = 0;
            s.daySkyAlpha = 0;
            s.nightSkyAlpha = 255;
        }
        break;
    case kPhaseDawn:
        if (t >= half)
        {
            t = 0.0f;
            m_daylight.dayPhase = kPhaseSunrise;
            s.nightSkyAlpha = 0;
        }
        else
        {
            s.sunsetSkyAlpha = ramp();
            s.nightSkyAlpha = 255;
        }
        break;
    case kPhaseSunrise:
        if (t >= half)
        {
            t = 0.0f;
            m_daylight.dayPhase = kPhaseDay;
            s.sunsetSkyAlpha = 0;
            SendGlobalEvent(EventName("DayHasCome"));
            PlaySky("day", true);
        }
        else
        {
            s.sunsetSkyAlpha = 255;
            s.daySkyAlpha = ramp();
        }
        break;
    default: break;
    }

    // The light level, from full day down to the minimum light at night.
    int32_t light = 255;
    int32_t position = 0;
    switch (m_daylight.dayPhase)
    {
    case kPhaseSunset: position = s.sunsetSkyAlpha; break;
    case kPhaseDusk:
        light = std::max(m_daylight.minimumLight, 255 - s.nightSkyAlpha);
        position = s.nightSkyAlpha + 256;
        break;
    case kPhaseNight:
        light = m_daylight.minimumLight;
        position = 512;
        break;
    case kPhaseDawn:
        light = std::max(m_daylight.minimumLight, s.sunsetSkyAlpha);
        position = s.sunsetSkyAlpha + 512;
        break;
    case kPhaseSunrise: position = s.daySkyAlpha + 768; break;
    default: break;
    }
    m_daylight.ambientLight =
        static_cast<int32_t>(static_cast<float>(light) / 255.0f * static_cast<float>(255 - m_daylight.minimumLight) +
                             static_cast<float>(m_daylight.minimumLight));

    // A lightning flash brightens the world and turns its colour grey.
    if (float brightness = 0.0f; IWorldEnvironment::Get().GetLightningFlash(brightness))
    {
        float flash = brightness + 0.1f - 0.2f * Random::Float();
        flash = std::min(std::max(flash, static_cast<float>(m_daylight.ambientLight) / 255.0f), 1.0f);
        m_daylight.ambientLight = static_cast<int32_t>(flash * 255.0f);
        m_daylight.baseColour = Color3i(m_daylight.ambientLight, m_daylight.ambientLight, m_daylight.ambientLight);
    }
    else
    {
        const Color3i sampled = SampleGradient(gradient, position);
        m_daylight.baseColour =
            Color3i(LightColour::ClampChannel(sampled.r + 60), LightColour::ClampChannel(sampled.g + 60),
                    LightColour::ClampChannel(sampled.b + 60));
    }
    t += dt;
}
