// The weather's atmosphere: the underground loop, the surface loop of the planet and the time of
// day, and the morning fog over ground a shower has passed.
#include "Source/Game/environment/Weather.h"

#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>

namespace
{
constexpr const char* kCaveLoop = "amb_cave";
// The surface loops, in the order of the weather's references.
constexpr const char* kSurfaceLoops[] = {"amb_nature", "amb_night", "amb_desert", "amb_winter", "dungeons_ambient"};
constexpr float kLoopFade = 3.0f;
// Day phases: day, night, and sunrise (the last before full day).
constexpr int32_t kAmbiencePhaseDay = 0;
constexpr int32_t kAmbiencePhaseNight = 3;
constexpr int32_t kAmbiencePhaseSunrise = 5;
// Fog rises only in the first second of sunrise; an effect lives 120 s and ends by 140 s.
constexpr float kFogWindow = 1.0f;
constexpr const char* kFogEffect = "fog";
constexpr float kFogLife = 120.0f;
constexpr float kFogEnd = 140.0f;
constexpr int32_t kFogLayer = 97;
// A run is five columns and a closing sixth; its open rows may differ by less than this.
constexpr int32_t kFogRunColumns = 5;
constexpr int32_t kFogMaxStep = 4;
} // namespace

const char* Weather::SurfaceLoopFor(int32_t planetType, int32_t dayPhase, bool underground)
{
    if (planetType == 2 && dayPhase == kAmbiencePhaseDay)
        return "amb_nature";
    if (planetType == 2 && dayPhase == kAmbiencePhaseNight)
        return "amb_night";
    if (planetType == 1)
        return "amb_desert";
    if (planetType == 3)
        return "amb_winter";
    if (underground)
        return "dungeons_ambient";
    return nullptr;
}

SoundInstance* Weather::GetSurfaceAmbient() const
{
    for (const Ref<SoundInstance>& loop : m_surfaceAmbients)
        if (loop)
            return loop.Get();
    return nullptr;
}

void Weather::StopSurfaceAmbience()
{
    for (Ref<SoundInstance>& loop : m_surfaceAmbients)
        if (loop)
        {
            loop->Stop(kLoopFade);
            loop.Reset();
        }
}

void Weather::UpdateAmbience()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!world || !sounds)
        return;
    const float cellSize = static_cast<float>(world->GetCellSize());
    const float width = static_cast<float>(world->GetWidth()) * cellSize;
    const float horizon = static_cast<float>(world->GetHorizonRow()) * cellSize;
    const float depth = static_cast<float>(world->GetHeight()) * cellSize - horizon;
    const float viewHeight = world->GetViewSize().y;
    if (!m_caveAmbient)
        m_caveAmbient = sounds->Play(String(kCaveLoop), vec2f(width / 2.0f, horizon + depth / 2.0f),
                                     vec2f(width / 2.0f, depth / 2.0f - 1.5f * viewHeight));
    // While it rains or snows the loop of the moment plays on unchanged.
    if (m_level != kDry)
        return;
    const IWeatherHost::Climate climate = IWeatherHost::CurrentClimate();
    const char* chosen = SurfaceLoopFor(climate.planetType, world->GetDayPhase(), climate.underground);
    if (!chosen)
    {
        StopSurfaceAmbience();
        return;
    }
    const auto* found = std::find_if(std::begin(kSurfaceLoops), std::end(kSurfaceLoops),
                                     [&](const char* name) { return std::strcmp(name, chosen) == 0; });
    Ref<SoundInstance>& slot = m_surfaceAmbients[std::distance(std::begin(kSurfaceLoops), found)];
    const vec2f reach(width / 2.0f, horizon / 2.0f - viewHeight);
    if (slot)
    {
        slot->SetReach(reach);
        return;
    }
    StopSurfaceAmbience();
    slot = sounds->Play(String(chosen), vec2f(width / 2.0f, horizon / 2.0f), reach);
}

// ---- Fog ----

std::vector<vec2f> Weather::FogPoints(const std::vector<int32_t>& openRows, const std::vector<bool>& inRoom,
                                      int32_t firstColumn, int32_t cellSize)
{
    std::vector<vec2f> points;
    bool open = false;
    int32_t counted = 0, start = 0, sum = 0, lowest = INT_MAX, highest = INT_MIN;
    const float half = static_cast<float>(cellSize) / 2.0f;
    for (size_t i = 0; i < openRows.size(); ++i)
    {
        const int32_t column = firstColumn + static_cast<int32_t>(i);
        if (!open)
        {
            // The first column's row starts the sum; the step test covers the next four.
            open = true;
            counted = 1;
            start = column;
            sum = openRows[i];
            lowest = INT_MAX;
            highest = INT_MIN;
            continue;
        }
        ++counted;
        if (counted <= kFogRunColumns)
        {
            if (i < inRoom.size() && inRoom[i])
            {
                open = false;
                continue;
            }
            sum += openRows[i];
            lowest = std::min(lowest, openRows[i]);
            highest = std::max(highest, openRows[i]);
            continue;
        }
        // The closing column belongs to no run.
        open = false;
        if (highest - lowest < kFogMaxStep)
            points.emplace_back(static_cast<float>((start + 2) * cellSize) + half,
                                static_cast<float>(sum / kFogRunColumns * cellSize) + half);
    }
    return points;
}

void Weather::UpdateFog()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    IWeatherHost* host = IWeatherHost::Get();
    if (m_fogPending && world && host && world->GetDayPhase() == kAmbiencePhaseSunrise &&
        host->GetPhaseTime(*CurrentWorld) < kFogWindow && m_fogEffects.empty())
        PlaceFog();
    if (!m_fogEffects.empty())
    {
        const Effecter* effects = Effecter::InstanceIfExists();
        // The effects end by their own life and end times; the list only forgets them.
        if (!effects || effects->IsFinished(m_fogEffects.front()))
            m_fogEffects.clear();
    }
}

void Weather::PlaceFog()
{
    m_fogPending = false;
    World* world = CurrentWorld;
    const IGameWorld& cells = *IGameWorld::Of(world);
    IWeatherHost& host = *IWeatherHost::Get();
    const std::pair<int32_t, int32_t> land = host.GetLandRange(*world);
    const int32_t left = std::clamp(m_fogLeft, land.first, land.second);
    const int32_t right = std::clamp(m_fogRight, land.first, land.second);
    std::vector<int32_t> openRows;
    std::vector<bool> inRoom;
    for (int32_t column = left; column <= right; ++column)
    {
        int32_t row = 0;
        while (row < cells.GetHorizonRow() && !host.IsCellFilled(*world, column, row) &&
               Water::GetWaterLevel(*world, CellPos{column, row}) <= 0)
            ++row;
        openRows.push_back(row - 1);
        inRoom.push_back(host.IsInBuiltRoom(CellPos{column, row - 1}));
    }
    Effecter* effects = Effecter::InstanceIfExists();
    if (!effects)
        return;
    for (const vec2f& point : FogPoints(openRows, inRoom, left, cells.GetCellSize()))
        if (const int32_t index =
                effects->Play(kFogEffect, &point, false, false, kFogLife, kFogLayer, 0.0f, true, true, 0.0f, kFogEnd);
            index >= 0)
            m_fogEffects.push_back(index);
}
