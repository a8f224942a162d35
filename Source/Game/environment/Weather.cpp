// The weather's cycle of dry and wet periods, the showers it starts and moves, the water and snow
// they add to the world, and the rain spell.
#include "Source/Game/environment/Weather.h"

#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/environment/Rain.h"
#include "Source/Game/environment/Snow.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "core/Config.h"
#include "core/Random.h"
#include "core/UpdateTrace.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// The planet type that gets tornadoes, and the chance in percent that a start becomes one.
constexpr int32_t kTornadoPlanet = 1;
constexpr int32_t kTornadoChance = 30;
// The rain spell: seconds until its rain starts, and its sound.
constexpr float kSpellDelay = 2.0f;
constexpr const char* kSpellSound = "spell_thunder";
// Underground: every shower is 3 to 5 cells wide with this intensity, 1 to 4 more start together,
// the downfall comes every 7 s, and the frozen line lies this many rows above the horizon.
constexpr float kUndergroundIntensity = 0.7f;
constexpr int32_t kUndergroundFrozenLine = 200;
constexpr float kDownfallSeconds = 10.0f;
constexpr float kUndergroundDownfallSeconds = 7.0f;
// On the surface a downfall tick adds this share of the shower's width in cells.
constexpr float kSurfaceDownfallShare = 0.2f;
// A storm's downfall tick strikes with this chance.
constexpr float kStormLightningChance = 0.7f;
// Snow piles up to 3 blocks within 7 rows of the horizon, else to 1.
constexpr int32_t kLowSnowRows = 7;
constexpr int32_t kLowSnowLimit = 3;
constexpr int32_t kHighSnowLimit = 1;

// The climate is read from the host on each call and not kept, so a change of level takes effect
// at the next question.
IWeatherHost::Climate Climate() { return IWeatherHost::CurrentClimate(); }
bool IsUnderground() { return Climate().underground; }
bool IsColdLevel() { return Climate().cold; }
int32_t PlanetType() { return Climate().planetType; }

int32_t RandomIn(const vec2i& pair) { return Random::Range(pair.x, pair.y); }
vec2i RainInterval() { return Climate().rainInterval; }
vec2i RainDuration() { return Climate().rainDuration; }

// A tuning pair that data/world.xml lacks reads (0, 0): the default applies.
vec2i PairOr(const vec2i& pair, int32_t fallback)
{
    // Only a pair with both values zero counts as absent; (0, 5) is used as it stands. The
    // fallback fills both ends, so the random draw has a single result.
    return pair.x == 0 && pair.y == 0 ? vec2i(fallback, fallback) : pair;
}

struct LevelTuning
{
    float intensity;
    vec2i width;
    float secondsPerCell;
    vec2i downfall;
};

LevelTuning TuningFor(int32_t level)
{
    const Config* config = Config::Instance();
    switch (level)
    {
    case Weather::kLightRain: return {0.05f, config->mrainwidth, config->mrainspeed, config->mraindownfall};
    case Weather::kStorm: return {0.2f, config->stormwidth, config->stormspeed, config->stormdownfall};
    // The default covers kRain and any other level, so each level has a tuning.
    default: return {0.1f, config->rainwidth, config->rainspeed, config->raindownfall};
    }
}

// The land columns of the top row; the whole grid without a host.
std::pair<int32_t, int32_t> LandRange(const IGameWorld& world)
{
    if (const IWeatherHost* host = IWeatherHost::Get(); host && CurrentWorld)
        return host->GetLandRange(*CurrentWorld);
    // The lower bound of zero keeps the range valid for a world with no columns.
    return {0, std::max(world.GetWidth() - 1, 0)};
}

// A world coordinate's column, kept in a range an int holds whatever the drift.
int32_t ColumnOf(float x, int32_t cellSize)
{
    // Adding a half before floor rounds to the nearest column: with cell size 20, x 47 gives 2 and
    // x 50 gives 3. The clamp comes before the conversion because converting a float outside the
    // int range is undefined.
    const float column = std::floor(x / static_cast<float>(cellSize) + 0.5f);
    return static_cast<int32_t>(std::clamp(column, -1.0e9f, 1.0e9f));
}
} // namespace

Weather::Weather() { m_changeTimer = static_cast<float>(RandomIn(RainInterval())); }

Weather::~Weather()
{
    // The loops would otherwise play on with no owner; the showers fade their own sounds.
    if (m_caveAmbient)
        m_caveAmbient->Stop(Precipitation::kReleaseSoundFade);
    for (Ref<SoundInstance>& loop : m_surfaceAmbients)
        if (loop)
            loop->Stop(Precipitation::kReleaseSoundFade);
}

bool Weather::IsRaining()
{
    // The level decides, not the list of showers: a summoned rain sets its level first, so this is
    // already true during the delay before its shower appears.
    const Weather* weather = InstanceIfExists();
    return weather && weather->m_level != kDry;
}

vec2i Weather::GetPrecipitationBounds() const
{
    // A pair of zeros means that there is no active shower. Only the first shower is measured,
    // even when several run underground.
    if (m_precipitations.empty() || m_precipitations.front()->IsFinished())
        return vec2i(0, 0);
    const Precipitation& first = *m_precipitations.front();
    return vec2i(static_cast<int32_t>(std::floor(first.leftEdge + 0.5f)),
                 static_cast<int32_t>(std::floor(first.rightEdge + 0.5f)));
}

// Sorts the weights from small to large and returns the level in whose running sum r falls. With
// weights 50, 30 and 20 the order is storm, rain, light rain: r 0 to 19 gives a storm, 20 to 49
// rain, 50 to 99 light rain. If the weights add up to r or less, the result is rain.
int32_t Weather::LevelForDraw(int32_t r, int32_t lightWeight, int32_t rainWeight, int32_t stormWeight)
{
    std::array<std::pair<int32_t, int32_t>, 3> pairs{
        {{kLightRain, lightWeight}, {kRain, rainWeight}, {kStorm, stormWeight}}};
    // A pair moves before an earlier one only when its weight is strictly smaller.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    int32_t sum = 0;
    for (const auto& [level, weight] : pairs)
    {
        sum += weight;
        if (sum >= r + 1)
            return level;
    }
    return kRain;
}

const char* Weather::SoundForLevel(int32_t level, bool underground)
{
    if (underground)
        return "cave_water";
    switch (level)
    {
    case kLightRain: return "rain";
    case kStorm: return "strong_rain";
    default: return "medium_rain";
    }
}

int32_t Weather::DrawLevel() const
{
    const IWeatherHost::Climate climate = Climate();
    int32_t drawn = LevelForDraw(Random::Int(100), climate.lightRainWeight, climate.rainWeight, climate.stormWeight);
    // Underground the weakest result is rain, so a light draw is raised.
    if (IsUnderground() && drawn < kRain)
        drawn = kRain;
    // Checked last, so the forced storm overrides both the draw and the underground minimum.
    if (WeatherStormRain)
        drawn = kStorm;
    return drawn;
}

// Puts the level back to dry and draws the wait until the next start. Both belong together: a
// level left wet would make UpdateHost restart at the old centre when the timer ran out.
void Weather::StartDryPeriod()
{
    m_level = kDry;
    m_changeTimer = static_cast<float>(RandomIn(RainInterval()));
}

// ---- The frame ----

void Weather::Update(float dt, float realDt)
{
    UpdateTrace::Record("Weather", dt);
    UpdateAmbience();
    if (WeatherFlashFlag)
        WeatherFlashTime += dt;
    UpdateFog();
    // While the flag is set, an empty sky starts a shower on this update, and a running one never
    // ends because its timer is lifted back to one second each frame.
    if (WeatherStormRain)
        m_changeTimer = m_precipitations.empty() ? 0.0f : 1.0f;
    if (GameSession::IsNetworkPeerWithoutLobby())
    {
        // A joined player only shows the host's showers.
        for (size_t i = 0; i < m_precipitations.size();)
        {
            m_precipitations[i]->Update(realDt);
            if (m_precipitations[i]->IsFinished())
                m_precipitations.erase(m_precipitations.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        }
        SendNetworkRecords();
        return;
    }
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // UpdateHost and the steps below it use the world without checking again, and divide by the
    // cell size, so both must be valid here.
    if (!world || world->GetHorizonRow() <= 0 || world->GetCellSize() <= 0)
        return;
    UpdateHost(dt, realDt);
    SendNetworkRecords();
}

void Weather::UpdatePaused(float dt)
{
    UpdateTrace::Record("Weather.Visuals", dt);
    for (const Ref<Precipitation>& precipitation : m_precipitations)
        precipitation->UpdatePaused(dt);
}

void Weather::Draw() const
{
    for (const Ref<Precipitation>& precipitation : m_precipitations)
        precipitation->Draw();
}

void Weather::UpdateHost(float dt, float realDt)
{
    const IGameWorld& world = *IGameWorld::Of(CurrentWorld);
    m_changeTimer -= dt;
    // m_changeTimer has two uses: it counts the dry wait while there are no showers and the
    // duration while there are. Nothing new starts until the last shower has left the list.
    if (m_changeTimer <= 0.0f && m_precipitations.empty())
    {
        // A level that is wet with no shower present comes from SummonRain, which has already
        // chosen the level and the centre.
        if (m_level != kDry)
        {
            StartPrecipitation(m_centreX);
            return;
        }
        // Drawn before any start, because StartPrecipitation takes its tuning and sound from
        // m_level.
        m_level = DrawLevel();
        const auto [left, right] = LandRange(world);
        const auto randomX = [&, left = left, right = right] {
            // The inner cast cuts the position to whole world units.
            return static_cast<float>(
                static_cast<int32_t>((Random::Float() * static_cast<float>(right - left) + static_cast<float>(left)) *
                                     static_cast<float>(world.GetCellSize())));
        };
        StartPrecipitation(randomX());
        if (IsUnderground())
            for (int32_t more = Random::Int(4) + 1; more > 0; --more)
                StartPrecipitation(randomX());
        return;
    }
    for (size_t i = 0; i < m_precipitations.size();)
        UpdateShower(i, dt, realDt);
}

void Weather::UpdateShower(size_t& index, float dt, float realDt)
{
    // Held, so that a shower removed below lives to the end of its step.
    Ref<Precipitation> shower = m_precipitations[index];
    // The shower's own update runs on realDt, while its drift and the downfall below run on dt.
    shower->Update(realDt);
    RecordPrecipitation(*shower, false);
    // Stop only begins the end: the shower stays in the list and is updated until it reports that
    // it has finished.
    if (m_changeTimer <= 0.0f && !shower->IsFinished())
        shower->Stop();
    if (shower->IsFinished())
    {
        // The closing record is made before the erase, so the end of the shower is reported as
        // well.
        RecordPrecipitation(*shower, true);
        m_precipitations.erase(m_precipitations.begin() + static_cast<std::ptrdiff_t>(index));
        // With several showers, the dry period begins only after the last one has gone.
        if (m_precipitations.empty())
            StartDryPeriod();
        return;
    }
    ++index;
    const float move = dt * m_speed * static_cast<float>(m_direction);
    shower->leftEdge += move;
    shower->rightEdge += move;
    if (const IGameWorld* world = IGameWorld::Of(CurrentWorld))
    {
        const float column = m_centreX / static_cast<float>(world->GetCellSize());
        const float half = static_cast<float>(m_width / 2);
        // The fog range only grows during a shower, since each side keeps its extreme value. The
        // half width is a whole number: a width of 5 gives 2 columns to each side.
        m_fogLeft = std::min(m_fogLeft, static_cast<int32_t>(std::clamp(column - half, -1.0e9f, 1.0e9f)));
        m_fogRight = std::max(m_fogRight, static_cast<int32_t>(std::clamp(column + half, -1.0e9f, 1.0e9f)));
    }
    // One timer for all showers: with several it runs down several times a frame.
    m_downfallTimer -= dt;
    if (m_downfallTimer <= 0.0f)
        Downfall(*shower);
}

void Weather::StartPrecipitation(float x)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!world || world->GetCellSize() <= 0)
        return;
    // A summoned rain skips the tornado draw, so the spell cannot turn into a tornado. The flag is
    // cleared below and covers one start only.
    if (!m_forced && PlanetType() == kTornadoPlanet && Random::Int(100) < kTornadoChance)
    {
        if (IWeatherHost* host = IWeatherHost::Get())
            host->SpawnTornado();
        // A tornado takes the place of the shower, so the weather returns to dry and waits again.
        StartDryPeriod();
        return;
    }
    m_forced = false;
    const bool underground = IsUnderground();
    const float cellSize = static_cast<float>(world->GetCellSize());
    const LevelTuning tuning = TuningFor(m_level);
    float intensity = tuning.intensity;
    if (underground)
    {
        m_width = Random::Range(3, 5);
        // Underground showers do not drift: zero speed makes the move in UpdateShower zero.
        m_speed = 0.0f;
        intensity = kUndergroundIntensity;
    }
    else
    {
        m_width = RandomIn(PairOr(tuning.width, kDefaultWidth));
        // A value of zero or less takes the default, which keeps the division below valid. At cell
        // size 20 and 4 seconds per cell the speed is 5 units per second.
        const float secondsPerCell = tuning.secondsPerCell > 0.0f ? tuning.secondsPerCell : kDefaultSecondsPerCell;
        m_speed = cellSize / secondsPerCell;
    }
    // Snow and Rain pointers have no common type for the conditional, hence the casts to their
    // base.
    Ref<Precipitation> shower(IsColdLevel() ? static_cast<Precipitation*>(new Snow(intensity))
                                            : static_cast<Precipitation*>(new Rain(intensity)));
    m_centreX = x;
    // The draw of 0 or 1 becomes -1 or 1, drift to the left or to the right.
    m_direction = Random::Int(2) * 2 - 1;
    if (underground)
        shower->windLimit = 0.0f;
    const float half = static_cast<float>(m_width) * cellSize / 2.0f;
    shower->leftEdge = x - half;
    shower->rightEdge = x + half;
    m_precipitations.push_back(shower);
    // From here the timer measures how long the rain lasts. All showers share it, so when several
    // start together the last draw counts for all of them.
    m_changeTimer = static_cast<float>(RandomIn(RainDuration()));
    m_downfallTimer = static_cast<float>(RandomIn(PairOr(tuning.downfall, kDefaultDownfall)));
    // Only rain gets a sound loop; snow stays silent.
    if (shower->GetKind() == Precipitation::kKindRain)
        if (Sounds* sounds = Sounds::InstanceIfExists())
        {
            // The sound area reaches from the top of the world to the horizon: horizon row 100 at
            // cell size 20 gives a centre and half height of 1000.
            const float halfHeight = static_cast<float>(world->GetHorizonRow()) * cellSize / 2.0f;
            shower->sound = sounds->Play(String(SoundForLevel(m_level, underground)), vec2f(x, halfHeight),
                                         vec2f(half, halfHeight));
        }
    m_fogPending = true;
    m_fogLeft = static_cast<int32_t>(x / cellSize - static_cast<float>(m_width / 2));
    m_fogRight = static_cast<int32_t>(x / cellSize + static_cast<float>(m_width / 2));
}

bool Weather::SummonRain(const vec2f& point)
{
    // A spell cast while any shower exists is refused and changes nothing.
    if (!m_precipitations.empty())
        return false;
    if (GameSession::IsNetworkPeerWithoutLobby())
        m_clientSpellPoint =
            vec2i(static_cast<int32_t>(std::floor(point.x + 0.5f)), static_cast<int32_t>(std::floor(point.y + 0.5f)));
    else
    {
        // The host path prepares what UpdateHost looks for, a wet level with an empty list, so the
        // shower starts at this point when the delay runs out.
        m_forced = true;
        m_changeTimer = kSpellDelay;
        m_level = kRain;
        m_centreX = point.x;
    }
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(kSpellSound), point, vec2f(0.0f, 0.0f));
    return true;
}

// ---- The downfall ----

void Weather::Downfall(const Precipitation& shower)
{
    if (m_level == kStorm && Random::Float() <= kStormLightningChance)
        StartLightning();
    const bool underground = IsUnderground();
    // Reset before the world check, so a missing world does not make the downfall run again on the
    // next frame.
    m_downfallTimer = underground ? kUndergroundDownfallSeconds : kDownfallSeconds;
    World* world = CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!cells)
        return;
    const int32_t cellSize = cells->GetCellSize();
    // The width in cells gives the number of drops, and the clamp keeps it from being negative or
    // too large for an int. On the surface a shower 12 cells wide gives 0.2 * 12 = 2.4, so 2
    // drops.
    int32_t n = static_cast<int32_t>(
        std::clamp((shower.rightEdge - shower.leftEdge) / static_cast<float>(cellSize), 0.0f, 1.0e6f));
    if (!underground)
        n = static_cast<int32_t>(kSurfaceDownfallShare * static_cast<float>(n));
    const auto [landLeft, landRight] = LandRange(*cells);
    // Both ends are held to the land, so drops stay on valid columns even when the shower has
    // drifted past the edge.
    const int32_t left = std::clamp(ColumnOf(shower.leftEdge, cellSize), landLeft, landRight);
    const int32_t right = std::clamp(ColumnOf(shower.rightEdge, cellSize), landLeft, landRight);
    for (int32_t i = 0; i < n; ++i)
        FallAt(*world, Random::Range(left, right));
}

void Weather::FallAt(World& world, int32_t column)
{
    const IGameWorld& cells = *IGameWorld::Of(&world);
    // The landing cell is the one above the first that stops a fall from above.
    int32_t y = cells.GetHeight() - 1;
    // Rows are searched from the top down: if row 40 is the first to block, the drop lands in row
    // 39. A column that never blocks keeps the bottom row, and one blocked at row 0 gives -1 and
    // is rejected below.
    for (int32_t row = 0; row < cells.GetHeight(); ++row)
        if (cells.IsCellBlocked(column, row, false, false, CellPos{column, row - 1}))
        {
            y = row - 1;
            break;
        }
    if (y < 0 || !cells.IsInside(column, y))
        return;
    const int32_t frozenLine = IsUnderground() ? kUndergroundFrozenLine : Climate().frozenLine;
    // Rows grow downwards, so a larger y lies lower. With the horizon at 100 and a frozen line of
    // 30, rows 71 and below get water, and row 70 and above get snow.
    if (y > cells.GetHorizonRow() - frozenLine)
    {
        // Below the frozen line: a fifth of water lands on what the cell holds and falls from there.
        const vec2i top = Water::ColumnTop(world, Water::CellToUnit(world, CellPos{column, y}));
        // Units count upwards in fifths, so adding one gives the first unit above the column's
        // water.
        const vec2i unit(top.x, top.y + 1);
        Water::For(world).QueueUnit(unit);
        // The last field tells the two kinds of change apart: 0 carries a water unit, 1 a snow
        // row.
        if (GameSession::IsNetworkPeerWithLobby())
            m_outChanges.push_back(WeatherCellChange{column, unit.y, 0});
        return;
    }
    // PlaceSnow stands first so that the snow is placed without a lobby too; only the record
    // depends on one.
    if (PlaceSnow(world, CellPos{column, y}) && GameSession::IsNetworkPeerWithLobby())
        m_outChanges.push_back(WeatherCellChange{column, y, 1});
}

bool Weather::PlaceSnow(World& world, const CellPos& cell)
{
    IWeatherHost* host = IWeatherHost::Get();
    const IGameWorld& cells = *IGameWorld::Of(&world);
    // The test is for the cell below, which has to bear the snow.
    if (!host || !host->CanHoldSnow(world, cell.x, cell.y + 1))
        return false;
    const int32_t snow = host->FindSnowBlock(world);
    // A negative index means that this world has no snow block to place.
    if (snow < 0)
        return false;
    int32_t pile = 0;
    // Counts the unbroken run of snow directly below; the first other block ends it.
    for (int32_t row = cell.y + 1; row < cells.GetHeight() && cells.GetFrontBlockIndex(cell.x, row) == snow; ++row)
        ++pile;
    // With the horizon at row 100, row 95 is 5 rows above it and allows 3 blocks, while row 90
    // allows 1. Rows below the horizon give a negative difference and also allow 3.
    const int32_t limit = cells.GetHorizonRow() - cell.y < kLowSnowRows ? kLowSnowLimit : kHighSnowLimit;
    // At a limit of 1, one snow block below is already enough to refuse. The cell itself must have
    // no front block, which reads as -1.
    if (pile >= limit || cells.GetFrontBlockIndex(cell.x, cell.y) != -1)
        return false;
    // Snow needs ground on both sides below it: it never settles on an overhang's edge.
    if (!cells.IsCellBlocked(cell.x - 1, cell.y + 1, false, false, CellPos{cell.x - 1, cell.y}) ||
        !cells.IsCellBlocked(cell.x + 1, cell.y + 1, false, false, CellPos{cell.x + 1, cell.y}))
        return false;
    if (host->IsCellOccupied(world, cell))
        return false;
    // The water is cleared before the block goes in, so the snow does not share its cell with
    // water.
    Water::SetCellWater(world, cell, 0);
    host->PutFrontBlock(world, cell, snow);
    return true;
}
