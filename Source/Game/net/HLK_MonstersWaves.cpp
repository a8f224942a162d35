// The hosted game's wave controller: the wave file, the countdown, the planning of a wave (its
// strength, power, portal bases and cells, picks), the per-frame spawning and closing, and the
// saved record with its older layouts.
#include "Source/Game/net/HLK_MonstersWaves.h"

#include "Source/Game/creatures/WaveRecordVersions.h"
#include "Source/Game/net/HlkRecordVersions.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/world/PlanetTypes.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/Random.h"
#include "core/TextFields.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kHlkWavesPi = 3.14159265358979f;
// The saved record's end marker.
constexpr int32_t kHlkWavesRecordEnd = 0x7FFFFFFF;

// A missing or unrecognised "type" reads as 1, ground, so a misspelt kind still loads as a ground
// entry. The numbers are the ones kept in HLK_WaveRatio::type and compared with a base's kind in
// StartWave.
int32_t HlkWavesReadType(const TiXmlElement* element)
{
    const char* text = element->Attribute("type");
    if (!text)
        return 1;
    const std::string type(text);
    if (type == "air")
        return 0;
    if (type == "underground")
        return 2;
    return 1;
}

const char* HlkWavesKindName(int32_t kind)
{
    switch (kind)
    {
    case 0: return "air";
    case 2: return "underground";
    default: return "ground";
    }
}

bool HlkWavesWriteBool(IByteStream& stream, bool value) { return FileUtils::WriteRaw8(stream, value ? 1 : 0); }

// Takes a nonzero byte as true and leaves the value untouched when the read fails.
bool HlkWavesReadBool(IByteStream& stream, bool& value)
{
    uint8_t byte = 0;
    if (!FileUtils::ReadRaw8(stream, byte))
        return false;
    value = byte != 0;
    return true;
}

// Steps over eight bytes that older record layouts hold and LoadState does not use, so the reads
// after them stay aligned.
bool HlkWavesSkip8(IByteStream& stream)
{
    uint8_t ignored[8];
    return stream.ReadBytes(ignored, 8);
}

// A place StartWave plans portals for. The home cell gives one base per kind; a distant warehouse
// gives one more with the warehouse flag set, which lowers its share in MonstersForBase.
struct HlkWavesBase
{
    int32_t kind = 0;
    bool warehouse = false;
    vec2i cell{0, 0};
};
} // namespace

HLK_MonstersWaves::HLK_MonstersWaves()
{
    LoadWaves();
    // The bar is the single-player waves' outside a hosted game: a controller made there (a
    // file's load or save) leaves it alone.
    if (s_world && s_world->HasClient())
        s_world->SetWaveBar(false, -1.0f, 1.0f);
    // The listeners are registered with this controller as their owner, which lets the destructor
    // drop the three of them in one call.
    AddGlobalEventListener(
        HashString("OneSecondTicker"),
        GlobalEventListener{new Container<HLK_MonstersWaves, void()>(this, &HLK_MonstersWaves::OnOneSecondTicker),
                            this});
    AddGlobalEventListener(
        HashString("NightHasCome"),
        GlobalEventListener{new Container<HLK_MonstersWaves, void()>(this, &HLK_MonstersWaves::OnNightHasCome), this});
    AddGlobalEventListener(
        HashString("DayHasCome"),
        GlobalEventListener{new Container<HLK_MonstersWaves, void()>(this, &HLK_MonstersWaves::OnDayHasCome), this});
}

// The listeners point at this object, so they have to go before it does; an event raised later
// would otherwise call into a destroyed controller.
HLK_MonstersWaves::~HLK_MonstersWaves() { RemoveGlobalEventListeners(this); }

// ---- The wave file ----

void HLK_MonstersWaves::LoadWaves()
{
    m_ratios.clear();
    engXml document;
    ModDataSources game;
    game.FindPackages(String(), false);
    game.LoadAll(document, kConfigKind);
    // The mods are merged into the document that already holds the game's own entries, so this has
    // to come after LoadAll and before the ratios are parsed.
    ModDataSources::LoadEnabledMods(document, kConfigKind);
    m_ratios = ParseRatios(document.GetRoot().Element());
}

std::vector<HLK_WaveRatio> HLK_MonstersWaves::ParseRatios(const TiXmlElement* root)
{
    std::vector<HLK_WaveRatio> ratios;
    // A null root or a document without a "ratios" element skips the loop and gives an empty list.
    const TiXmlElement* table = root ? root->FirstChildElement("ratios") : nullptr;
    for (const TiXmlElement* e = table ? table->FirstChildElement("ratio") : nullptr; e;
         e = e->NextSiblingElement("ratio"))
    {
        HLK_WaveRatio ratio;
        ratio.name = XmlParam::GetString(e, "name", String());
        ratio.weight = XmlParam::GetInt(e, "weight", 0);
        ratio.necessarily = XmlParam::GetBool(e, "necessarily", false);
        // Only the upper end is limited: 5000 becomes 3000, while zero or a negative count stays
        // as written and makes SpawnDue create nothing for that pick.
        ratio.count = std::min(XmlParam::GetInt(e, "count", 1), kMaxSpawnCount);
        ratio.level = XmlParam::GetInt(e, "level", 1);
        if (const char* planets = e->Attribute("exclude_planets"))
            for (const std::string& name : SplitTrimmed(planets, ','))
                ratio.excludedPlanets.push_back(
                    PlanetTypes::Instance()->FindIdByName(HashString(String(name.c_str())).Hash()));
        ratio.type = HlkWavesReadType(e);
        ratio.mode = XmlParam::GetString(e, "mode", String());
        ratios.push_back(std::move(ratio));
    }
    return ratios;
}

// ---- Countdown ----

float HLK_MonstersWaves::CountdownFor(int32_t days, float day, float night, float riseFall, int32_t phase, float spent)
{
    // One cycle is day, night, dusk and dawn. The result is the time to a nightfall. With day 600,
    // night 300, dusk and dawn 60 each, the cycle is 1020; for 2 days and 100 s spent in phase 0,
    // c is 1940 and the result 1580. That is 560 s to the coming nightfall plus one cycle, so the
    // coming nightfall counts as the first.
    const float cycle = day + night + 2.0f * riseFall;
    const float c = static_cast<float>(days) * cycle - spent;
    switch (phase)
    {
    case 0: return c - riseFall - night;
    case 1: return c - riseFall - night - day;
    // Phases 2 and 3 count whole cycles from the nightfall at hand instead. With the same lengths
    // and nothing spent, phase 2 gives 2040 + 30 = 2070: half a dusk to nightfall, then two full
    // cycles.
    case 2: return c + riseFall / 2.0f;
    case 4: return c - night;
    case 5: return c - riseFall / 2.0f - night;
    default: return c;
    }
}

void HLK_MonstersWaves::ScheduleWave()
{
    ++m_scheduleCalls;
    IHLK_WavesWorld* world = s_world;
    // An armed countdown is never restarted here, so callers that want a new one, such as
    // StartWave by day and EndWave, clear m_countdownArmed first.
    if (m_countdownArmed || !world || world->IsLowestDifficulty() || !world->HasClient() || world->IsCreativeGame())
        return;
    // State 0 is counting down and 1 is a running wave. Resetting it here is what takes a finished
    // wave out of state 1.
    m_waveState = 0;
    m_countdownArmed = true;
    float day = 0.0f;
    float night = 0.0f;
    float riseFall = 0.0f;
    world->DayCycle(day, night, riseFall);
    float spent = 0.0f;
    const int32_t phase = world->DayPhase(spent);
    const float c = CountdownFor(world->WaveDays(), day, night, riseFall, phase, spent);
    m_spawned = 0;
    // The full length is kept beside the running time because the bar's fill is worked out from
    // their ratio.
    m_countdownLength = m_timeLeft = c;
    world->SetWaveBar(true, c, c != 0.0f ? 1.0f - c / c : 0.0f);
}

// ---- Planning ----

int32_t HLK_MonstersWaves::ComputePower(const std::vector<int32_t>& levels, float strength)
{
    // The strength's fraction is cut off before multiplying. Levels 10, 3 and 8 at strength 2.7
    // use 2: the first gives 20, the 3 is skipped for being under 5, and the 8 gives 16 less 3, so
    // the power is 33.
    const int32_t whole = static_cast<int32_t>(strength);
    int64_t sum = 0;
    bool first = true;
    for (int32_t level : levels)
    {
        if (level < 5)
            continue;
        int64_t value = static_cast<int64_t>(whole) * level;
        // Only the first player that counts contributes in full; later ones lose 20 percent,
        // rounded down. Slot order therefore affects the sum.
        if (!first)
            value -= value * 20 / 100;
        first = false;
        sum += value;
    }
    // The sum is kept in 64 bits until it is clamped, so high levels cannot overflow it. With no
    // player of level 5 or more the result is still 5.
    return static_cast<int32_t>(std::clamp<int64_t>(sum, 5, 100));
}

int32_t HLK_MonstersWaves::MonstersForBase(int32_t power, int32_t kind, bool warehouse, int32_t mainKind)
{
    // Integer division rounds down, so a warehouse gets no monsters until the power reaches 20. At
    // power 33 a warehouse gets 1, the main kind at home 19, and each other kind 6.
    if (warehouse)
        return power * 5 / 100;
    return kind == mainKind ? power * 60 / 100 : power * 20 / 100;
}

vec2i HLK_MonstersWaves::FindAirCell(const vec2i& base) const
{
    const IHLK_WavesWorld* world = s_world;
    if (!world)
        return {0, 0};
    // A base of (0, 0) stands for the home cell, and the same value as a result means that no cell
    // was found.
    const vec2i origin = base == vec2i(0, 0) ? world->HomeCell() : base;
    for (int32_t attempt = 0; attempt < 50; ++attempt)
    {
        const float r = static_cast<float>(Random::Range(10, world->Horizon() - 7));
        // The angle is negative because rows grow downwards, so the cell lies above the origin, at
        // least 15 degrees off the horizontal. From (100, 60) with radius 20 and 90 degrees this
        // gives (100, 40).
        const float a = -static_cast<float>(Random::Range(15, 165)) * kHlkWavesPi / 180.0f;
        const int32_t x = static_cast<int32_t>(std::floor(static_cast<float>(origin.x) + r * std::cos(a) + 0.5f));
        const int32_t y = static_cast<int32_t>(std::floor(static_cast<float>(origin.y) + r * std::sin(a) + 0.5f));
        // Only cells outside rooms are accepted; a cell in a room costs one of the 50 attempts.
        // The accepted cell is then moved to a free one within 5 cells, if there is one.
        if (!world->InRoom(x, y))
            return world->NearestFreeCell({x, y}, 5);
    }
    return {0, 0};
}

vec2i HLK_MonstersWaves::FindGroundCell(const vec2i& base) const
{
    const IHLK_WavesWorld* world = s_world;
    if (!world)
        return {0, 0};
    const int32_t x0 = base == vec2i(0, 0) ? world->HomeCell().x : base.x;
    int32_t low = 20;
    int32_t high = 30;
    world->PortalOffset(low, high);
    // One offset is drawn for both sides. With x0 at 100 and an offset of 25, the search runs
    // right from column 125 and left from column 75.
    const int32_t off = Random::Range(low, high);
    const int32_t width = world->Width();
    const int32_t height = world->Height();
    // Counts the columns refused on each side for being too near a portal already planned in this
    // wave. The counts later steer the choice to the less crowded side.
    int32_t conflicts[2] = {0, 0}; // left, right
    std::vector<vec2i> results;
    // Tests one column and stores its cell when a portal can stand there. The portal check comes
    // first, so a column near another portal counts as a conflict whatever its ground is like.
    auto accept = [&](int32_t column) -> bool {
        for (const HLK_WavePortal& portal : m_portals)
            if (std::abs(column - portal.cell.x) <= 2)
            {
                ++conflicts[column >= x0 ? 1 : 0];
                return false;
            }
        int32_t ground = -1;
        // Rows are scanned from the top down, so the first filled cell is the surface and not the
        // floor of a cave below it.
        for (int32_t row = 6; row < height; ++row)
            if (world->IsCellFilled(column, row))
            {
                ground = row;
                break;
            }
        if (ground < 0)
            return false;
        // The portal stands in the cell above the surface. That cell must be outside built rooms
        // and hold less than three fifths of water, and the surface below must block movement.
        const int32_t y = ground - 1;
        if (world->InBuiltRoom(column, y) || world->WaterFifths(column, y) >= 3 ||
            !world->IsCellBlocked(column, ground))
            return false;
        // The columns on both sides must be open for two cells in height, at the portal's row and
        // the one above.
        for (int32_t side : {column - 1, column + 1})
            if (world->IsCellBlocked(side, y) || world->IsCellBlocked(side, y - 1))
                return false;
        results.push_back({column, y});
        return true;
    };
    // Each direction walks away from the base and stops at its first accepted column, so there are
    // at most two results, one per side.
    if (x0 > 0)
        for (int32_t step : {1, -1})
            for (int32_t column = x0 + step * off; column >= 0 && column < width; column += step)
                if (accept(column) || column <= 0)
                    break;
    if (results.empty())
        return {0, 0};
    ShuffleList(results);
    // More conflicts on the left give 1, which prefers a cell to the right, and the other way
    // round. With equal counts, or no result on the preferred side, the pick below is random.
    const int32_t side = conflicts[0] > conflicts[1] ? 1 : (conflicts[0] < conflicts[1] ? -1 : 0);
    if (side != 0)
        for (const vec2i& cell : results)
            if ((side > 0 && cell.x > x0) || (side < 0 && cell.x < x0))
                return cell;
    return results[static_cast<size_t>(Random::Int(static_cast<int>(results.size())))];
}

// Looks for a dug cell among the recorded block breaks, which is why it takes no base: the cell
// nearest to home that passes the checks wins.
vec2i HLK_MonstersWaves::FindUndergroundCell() const
{
    const IHLK_WavesWorld* world = s_world;
    if (!world)
        return {0, 0};
    const float now = world->GameTime();
    const int32_t horizon = world->Horizon();
    const vec2i home = world->HomeCell();
    std::vector<vec2i> cells;
    // A break counts only after 60 seconds and more than 5 rows below the horizon, which keeps
    // fresh diggings and shallow holes out.
    for (const auto& [time, cell] : world->CrashHistory())
        if (now - time >= 60.0f && cell.y > horizon + 5)
            cells.push_back(cell);
    // The squared distance is enough for ordering; 64 bits keep the products from overflowing.
    auto distance = [&](const vec2i& cell) {
        const int64_t dx = cell.x - home.x;
        const int64_t dy = cell.y - home.y;
        return dx * dx + dy * dy;
    };
    std::stable_sort(cells.begin(), cells.end(),
                     [&](const vec2i& a, const vec2i& b) { return distance(a) < distance(b); });
    // A cell that was broken once may have been built over, turned into a room or flooded since,
    // so its present state is checked here.
    for (const vec2i& cell : cells)
        if (!world->HasFrontBlock(cell.x, cell.y) && !world->InBuiltRoom(cell.x, cell.y) &&
            world->WaterFifths(cell.x, cell.y) <= 2)
            return cell;
    return {0, 0};
}

// Draws one entry with a chance in proportion to its weight. The list is taken by value because
// the weights are normalised and sorted in place. Weights 1 and 3 become 0.25 and 0.75, so a draw
// of 0.1 picks the first and 0.5 the second.
HLK_WaveRatio HLK_MonstersWaves::PickRatio(std::vector<Candidate> candidates)
{
    float total = 0.0f;
    for (const Candidate& candidate : candidates)
        total += candidate.weight;
    // All weights 0 leave every normalised weight 0 (not a division by zero).
    for (Candidate& candidate : candidates)
        candidate.weight = total != 0.0f ? candidate.weight / total : 0.0f;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.weight < b.weight; });
    const float r = Random::Float();
    float sum = 0.0f;
    for (const Candidate& candidate : candidates)
    {
        sum += candidate.weight;
        if (sum > 0.0f && r < sum)
            return candidate.ratio;
    }
    // Rounding can leave the sum slightly below 1 and a draw above it; the heaviest entry is taken
    // then. An empty list or only zero weights gives a ratio with an empty name, for which
    // SpawnDue creates no creature.
    const Candidate* heaviest = nullptr;
    for (const Candidate& candidate : candidates)
        if (candidate.weight > 0.0f && (!heaviest || candidate.weight > heaviest->weight))
            heaviest = &candidate;
    return heaviest ? heaviest->ratio : HLK_WaveRatio{};
}

void HLK_MonstersWaves::StartWave()
{
    IHLK_WavesWorld* world = s_world;
    if (!world)
        return;
    // The countdown can run out while it is not night. No wave is planned then, and the armed flag
    // is cleared first because ScheduleWave refuses while it is set.
    if (!m_night)
    {
        m_countdownArmed = false;
        ScheduleWave();
        return;
    }
    float day = 0.0f;
    float night = 0.0f;
    float riseFall = 0.0f;
    world->DayCycle(day, night, riseFall);
    m_waveState = 1;
    m_losses = 0;
    m_gone = 0;
    m_dwarvesAtStart = world->CountLivingWorkers();
    // From here the timer holds the night's remaining seconds; OpenDuePortals derives the fog
    // times from it. m_countdownArmed stays set during the wave, as Update's checks for its end
    // depend on it.
    m_timeLeft = night;
    world->SetWaveBar(true, -1.0f, 1.0f);

    // The strength carries over from wave to wave and changes by the growth in percent: 10 becomes
    // 10.5 after a growth of 5 and 9.7 after -3. An unset strength counts as 1, and the result
    // never falls below 1.
    const float s = m_strength == 0.0f ? 1.0f : m_strength;
    m_strength = std::max(s + m_growth * s / 100.0f, 1.0f);
    const int32_t power = world->IsHost() ? ComputePower(world->ActivePlayerLevels(), m_strength) : 5;

    m_portals.clear();
    m_spawns.clear();
    // One kind is drawn as the wave's main one and gets the 60 percent share at the home base.
    const int32_t mainKind = Random::Int(3);
    const vec2i home = world->HomeCell();
    std::vector<HlkWavesBase> bases{{0, false, home}, {1, false, home}, {2, false, home}};
    for (const vec2i& cell : world->WarehouseCells())
    {
        const double dx = cell.x - home.x;
        const double dy = cell.y - home.y;
        // Warehouses within 20 cells of home get no base of their own. The others get air or
        // ground portals only, since the underground search knows no base.
        if (std::sqrt(dx * dx + dy * dy) > 20.0)
            bases.push_back({Random::Int(2), true, cell});
    }
    const String mode = world->IsBloodMoon() ? String("blood_moon") : String();
    const int32_t colonyLevel = world->ColonyLevel();
    const int32_t planet = world->PlanetId();
    m_groupsPlaced = 0;
    std::vector<Candidate> candidates;
    for (const HlkWavesBase& base : bases)
    {
        candidates.clear();
        uint32_t speedSum = 0;
        for (const HLK_WaveRatio& ratio : m_ratios)
        {
            // The mode must match exactly, so an ordinary night uses only entries without a mode
            // and a blood moon only those marked for it.
            if (ratio.type != base.kind || ratio.level > colonyLevel || !world->IsCreatureEnabled(ratio.name) ||
                std::find(ratio.excludedPlanets.begin(), ratio.excludedPlanets.end(), planet) !=
                    ratio.excludedPlanets.end() ||
                !(ratio.mode == mode))
                continue;
            candidates.push_back({ratio, static_cast<float>(ratio.weight)});
            speedSum += static_cast<uint32_t>(world->CreatureWalkSpeed(ratio.name));
        }
        // The whole group walks at the candidates' average speed, rounded down. The check for an
        // empty list prevents a division by zero.
        const int32_t walkSpeed =
            candidates.empty() ? 0 : static_cast<int32_t>(speedSum / static_cast<uint32_t>(candidates.size()));
        const int32_t monsters = MonstersForBase(power, base.kind, base.warehouse, mainKind);
        if (monsters <= 0)
            continue;
        // Rounds up so that no group exceeds kGroupSize, then splits evenly and drops the
        // remainder: 60 monsters make 3 groups of 20, while 21 make 2 groups of 10.
        const int32_t groups = (monsters + kGroupSize - 1) / kGroupSize;
        const int32_t perGroup = monsters / groups;
        for (int32_t g = 0; g < groups; ++g)
        {
            const vec2i cell = base.kind == 0   ? FindAirCell(base.cell)
                               : base.kind == 1 ? FindGroundCell(base.cell)
                                                : FindUndergroundCell();
            // A group without a cell is left out, its monsters too, and does not advance
            // m_groupsPlaced, so it leaves no gap in the opening times.
            if (cell == vec2i(0, 0))
                continue;
            // The first placed group opens at once because its factor is 0; the third opens after
            // 10 to 20 seconds.
            float t = (Random::Float() * 5.0f + 5.0f) * static_cast<float>(m_groupsPlaced++);
            HLK_WavePortal portal;
            portal.kind = base.kind;
            portal.walkSpeed = walkSpeed;
            portal.time = t;
            portal.cell = cell;
            m_portals.push_back(std::move(portal));
            const std::string where = base.cell == vec2i(0, 0)
                                          ? std::string("main warehouse")
                                          : "cell: " + std::to_string(base.cell.x) + "|" + std::to_string(base.cell.y);
            world->Log(std::string("   ") + HlkWavesKindName(base.kind) + " portal opened at " + where + ", with " +
                       std::to_string(perGroup) + " monsters.");
            for (int32_t n = 0; n < perGroup; ++n)
            {
                // The portal's opening time runs on as the spawn time, so the first monster
                // follows 1 to 3 seconds after the portal and each later one 1 to 3 seconds after
                // the one before.
                t += Random::Float() * 2.0f + 1.0f;
                const HLK_WaveRatio pick = PickRatio(candidates);
                m_spawns.push_back({pick.name, t, cell, base.cell, pick.count, walkSpeed});
            }
        }
    }
}

// ---- Running ----

void HLK_MonstersWaves::Update(float dt)
{
    IHLK_WavesWorld* world = s_world;
    if (!world || !world->HasClient())
        return;
    if (!world->IsHost())
    {
        // Counting stops once the time is no longer positive, which keeps the server's -1 for a
        // running wave exact for the comparison in OnOneSecondTicker.
        if (m_timeLeft > 0.0f)
            m_timeLeft -= dt;
        return;
    }
    if (m_night)
        SpawnDue(dt);
    if (m_countdownArmed)
    {
        m_timeLeft -= dt;
        OpenDuePortals(dt);
        // The state check keeps a running wave from being started again when the night's time runs
        // out.
        if (m_waveState == 0 && m_timeLeft <= 0.0f)
            StartWave();
        if (world->IsLowestDifficulty())
            m_countdownArmed = false;
        // The wave is beaten once nothing is left alive or waiting. EndWave comes first; only this
        // path reports the wave as repelled, while daybreak and Cancel end it without that call.
        if (m_waveState == 1 && m_creatures.empty() && m_spawns.empty())
        {
            EndWave();
            world->OnWaveRepelled();
        }
    }
    RemoveGone();
    CloseEarly();
}

void HLK_MonstersWaves::SpawnDue(float dt)
{
    IHLK_WavesWorld* world = s_world;
    float day = 0.0f;
    float night = 0.0f;
    float riseFall = 0.0f;
    world->DayCycle(day, night, riseFall);
    for (size_t i = 0; i < m_spawns.size();)
    {
        HLK_WaveSpawn& spawn = m_spawns[i];
        // Time is taken off before the next check, so a spawn that runs out in this frame comes
        // out in the following call.
        if (spawn.time > 0.0f)
        {
            spawn.time -= dt;
            ++i;
            continue;
        }
        // Cells above the map's top row are possible for portals in the sky; their creatures start
        // in row 0.
        if (spawn.cell.y < 0)
            spawn.cell.y = 0;
        for (int32_t n = 0; n < spawn.count && !spawn.name.empty(); ++n)
        {
            // The life time covers one full day cycle plus up to a minute, drawn for each creature
            // so that they do not expire together.
            const float life = day + night + 2.0f * riseFall + Random::Float() * 60.0f;
            if (ReferenceCount* creature =
                    world->SpawnCreature(spawn.name, spawn.cell, spawn.walkSpeed, life, spawn.target))
            {
                m_creatures.emplace_back(creature);
                ++m_spawned;
            }
        }
        world->PlayTeleport(spawn.cell);
        // The last entry takes the freed place and i does not advance, so the moved entry is
        // handled in the same pass. The order of the spawns is not kept.
        if (i + 1 != m_spawns.size())
            m_spawns[i] = std::move(m_spawns.back());
        m_spawns.pop_back();
    }
}

void HLK_MonstersWaves::OpenDuePortals(float dt)
{
    for (HLK_WavePortal& portal : m_portals)
    {
        portal.time -= dt;
        // The time goes on falling after the opening, so the flag is what keeps a portal from
        // being opened again in each frame.
        if (portal.time <= 0.0f && !portal.opened)
        {
            portal.entity = s_world->OpenPortal(portal.cell, m_timeLeft + 5.0f, m_timeLeft + 7.0f, portal.fog);
            portal.opened = true;
        }
    }
}

void HLK_MonstersWaves::RemoveGone()
{
    IHLK_WavesWorld* world = s_world;
    for (size_t i = 0; i < m_creatures.size();)
    {
        ReferenceCount* creature = m_creatures[i].Get();
        if (!world->IsCreatureGone(creature))
        {
            ++i;
            continue;
        }
        // The cell is read before the entry is dropped, because that may release the last
        // reference to the creature.
        const vec2i cell = world->CreatureCell(creature);
        if (i + 1 != m_creatures.size())
            m_creatures[i] = std::move(m_creatures.back());
        m_creatures.pop_back();
        ++m_gone;
        // The rune falls where the last creature of the list was, also when further spawns are
        // still waiting.
        if (m_creatures.empty())
            world->DropRune(cell);
    }
}

// Removes the portals once nothing is waiting to come out and fewer than three creatures are left.
// The wave itself goes on until those are gone. Portals that never opened have neither fog nor
// entity and are just dropped.
void HLK_MonstersWaves::CloseEarly()
{
    if (!m_spawns.empty() || m_creatures.size() >= 3 || m_portals.empty())
        return;
    for (HLK_WavePortal& portal : m_portals)
    {
        if (portal.fog >= 0)
            s_world->StopFog(portal.fog);
        if (portal.entity)
            s_world->RemovePortal(portal.entity.Get());
    }
    m_portals.clear();
}

void HLK_MonstersWaves::EndWave()
{
    // Only a running wave can be ended, so the daily call from OnDayHasCome does nothing on days
    // without one.
    if (m_waveState != 1)
        return;
    // A wave without losses makes the next one 5 percent stronger, one with losses 3 percent
    // weaker. StartWave applies it.
    m_growth = m_losses <= 0 ? 5.0f : -3.0f;
    // ScheduleWave refuses while the countdown is armed, so the flag has to be cleared before the
    // call.
    m_countdownArmed = false;
    ScheduleWave();
    IHLK_WavesWorld* world = s_world;
    for (HLK_WavePortal& portal : m_portals)
    {
        if (!world)
            break;
        if (portal.fog >= 0)
            world->StopFog(portal.fog);
        if (portal.entity)
            world->VanishPortal(portal.entity.Get());
    }
    m_portals.clear();
    m_spawns.clear();
    std::vector<Ref<ReferenceCount>> creatures;
    // The list is emptied before the creatures are dismissed, and the local references keep them
    // alive until the loop is done.
    creatures.swap(m_creatures);
    for (const Ref<ReferenceCount>& creature : creatures)
        if (world)
            world->DismissCreature(creature.Get());
    creatures.clear();
    if (world && world->CountLivingWorkers() >= 1)
        world->SetWaveAchievement();
}

void HLK_MonstersWaves::Cancel()
{
    m_spawns.clear();
    EndWave();
    // These flags are cleared after EndWave because it may arm a new countdown; clearing them
    // earlier would leave that one running.
    m_night = false;
    m_countdownArmed = false;
}

void HLK_MonstersWaves::OnDayHasCome()
{
    m_night = false;
    m_spawns.clear();
    EndWave();
}

void HLK_MonstersWaves::OnOneSecondTicker()
{
    IHLK_WavesWorld* world = s_world;
    // Without a hosted game's client the bar is the single-player waves' (a controller left from
    // a hosted game shows nothing there).
    if (!world || !world->HasClient())
        return;
    if (!world->IsHost())
    {
        // A client shows what the server sent: a positive time fills the bar, so 395 of 1580
        // seconds left gives 0.75; zero hides it, and -1 shows the full bar of a running wave.
        if (m_timeLeft > 0.0f && m_countdownLength > 0.0f)
            world->SetWaveBar(true, m_timeLeft, 1.0f - m_timeLeft / m_countdownLength);
        else if (m_timeLeft == 0.0f || m_countdownLength == 0.0f)
            world->SetWaveBar(false, -1.0f, 1.0f);
        else if (m_timeLeft == -1.0f)
            world->SetWaveBar(true, -1.0f, 1.0f);
        return;
    }
    if (m_countdownArmed && m_waveState == 0 && m_countdownLength > 0.0f)
        world->SetWaveBar(true, m_timeLeft, 1.0f - m_timeLeft / m_countdownLength);
}

vec2i HLK_MonstersWaves::PickTargetCell() const
{
    const IHLK_WavesWorld* world = s_world;
    if (!world)
        return {0, 0};
    const std::vector<vec2i> targets = world->TotemTargets();
    if (targets.empty())
        return world->HomeCell();
    return targets[static_cast<size_t>(Random::Int(static_cast<int>(targets.size())))];
}

// ---- Saving ----

bool HLK_MonstersWaves::FileHasRecord(int version)
{
    // The record exists in two separate version ranges; files from kHlkWavesRecordMissing up to
    // kHlkWavesRecord have none, and reading one there would misplace the reads that follow.
    return (version >= SaveVersion::kHlkWavesRecordOlder && version < SaveVersion::kHlkWavesRecordMissing) ||
           version >= SaveVersion::kHlkWavesRecord;
}

// Writes the fields in the order LoadState reads them in its newest layout, so both must change
// together. Each write stands before "&& ok" and therefore runs even after an earlier failure.
bool HLK_MonstersWaves::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, m_losses);
    ok = FileUtils::WriteInt(stream, m_gone) && ok;
    ok = FileUtils::WriteInt(stream, m_dwarvesAtStart) && ok;
    ok = FileUtils::WriteInt(stream, m_spawned) && ok;
    ok = HlkWavesWriteBool(stream, m_countdownArmed) && ok;
    ok = FileUtils::WriteInt(stream, m_waveState) && ok;
    ok = FileUtils::WriteFloat32(stream, m_timeLeft) && ok;
    ok = FileUtils::WriteFloat32(stream, m_countdownLength) && ok;
    ok = FileUtils::WriteFloat32(stream, m_strength) && ok;
    ok = FileUtils::WriteFloat32(stream, m_growth) && ok;
    ok = FileUtils::WriteRaw8(stream, m_reserved1) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_creatures.size())) && ok;
    // Creatures are stored by their place in the registry's list; -1 stands for one without a
    // place and is skipped when loading.
    for (const Ref<ReferenceCount>& creature : m_creatures)
        ok = FileUtils::WriteInt(stream, s_world ? s_world->SavedIndexOf(creature.Get()) : -1) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_spawns.size())) && ok;
    for (const HLK_WaveSpawn& spawn : m_spawns)
    {
        ok = FileUtils::WriteString(stream, std::string(spawn.name.c_str())) && ok;
        ok = FileUtils::WriteInt(stream, spawn.cell.x) && ok;
        ok = FileUtils::WriteInt(stream, spawn.cell.y) && ok;
        ok = FileUtils::WriteFloat32(stream, spawn.time) && ok;
        ok = FileUtils::WriteInt(stream, spawn.count) && ok;
    }
    ok = FileUtils::WriteInt(stream, m_reserved2) && ok;
    ok = FileUtils::WriteInt(stream, m_reserved3) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_portals.size())) && ok;
    for (const HLK_WavePortal& portal : m_portals)
    {
        ok = FileUtils::WriteInt(stream, portal.cell.x) && ok;
        ok = FileUtils::WriteInt(stream, portal.cell.y) && ok;
        ok = FileUtils::WriteFloat32(stream, portal.time) && ok;
        ok = HlkWavesWriteBool(stream, portal.opened) && ok;
    }
    return FileUtils::WriteInt(stream, kHlkWavesRecordEnd) && ok;
}

bool HLK_MonstersWaves::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The old lists go first, so a loaded record replaces the running wave and is not added to it.
    // A failed read returns at once and leaves the fields read so far in place.
    m_creatures.clear();
    m_spawns.clear();
    m_portals.clear();
    if (!FileUtils::ReadInt(stream, m_losses) || !FileUtils::ReadInt(stream, m_gone) ||
        !FileUtils::ReadInt(stream, m_dwarvesAtStart) || !FileUtils::ReadInt(stream, m_spawned))
        return false;
    // Layouts before kWaveGroups carry eight more bytes here and again after the countdown's
    // length.
    if (version < SaveVersion::kWaveGroups && !HlkWavesSkip8(stream))
        return false;
    if (!HlkWavesReadBool(stream, m_countdownArmed) || !FileUtils::ReadInt(stream, m_waveState) ||
        !FileUtils::ReadFloat32(stream, m_timeLeft) || !FileUtils::ReadFloat32(stream, m_countdownLength))
        return false;
    if (version < SaveVersion::kWaveGroups && !HlkWavesSkip8(stream))
        return false;
    if (!FileUtils::ReadFloat32(stream, m_strength) || !FileUtils::ReadFloat32(stream, m_growth) ||
        !FileUtils::ReadRaw8(stream, m_reserved1))
        return false;
    int32_t count = 0;
    // The count is checked against the bytes left before the loop, at four bytes per index, so a
    // damaged count is refused early.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t index = -1;
        if (!FileUtils::ReadInt(stream, index))
            return false;
        // A creature that is not in the registry's list any more is skipped.
        if (ReferenceCount* creature = s_world && index >= 0 ? s_world->CreatureForSavedIndex(index) : nullptr)
            m_creatures.emplace_back(creature);
    }
    if (version >= SaveVersion::kWaveSpawnEntries)
    {
        const bool counted = version >= SaveVersion::kWaveEntryCount;
        // A spawn holds at least its name's length and terminator, the cell and the time.
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, 17))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            HLK_WaveSpawn spawn;
            std::string name;
            if (!FileUtils::ReadString(stream, name) || !FileUtils::ReadInt(stream, spawn.cell.x) ||
                !FileUtils::ReadInt(stream, spawn.cell.y) || !FileUtils::ReadFloat32(stream, spawn.time))
                return false;
            // Layouts without the count leave it at its default, one creature for each spawn.
            if (counted && !FileUtils::ReadInt(stream, spawn.count))
                return false;
            if (spawn.count > kMaxSpawnCount)
                return false;
            spawn.name = String(name.c_str());
            // The target and walk speed are not in the record, so loaded spawns get neutral
            // values.
            spawn.target = {0, 0};
            spawn.walkSpeed = 0;
            m_spawns.push_back(std::move(spawn));
        }
    }
    if (version >= SaveVersion::kWaveSpeeds &&
        (!FileUtils::ReadInt(stream, m_reserved2) || !FileUtils::ReadInt(stream, m_reserved3)))
        return false;
    if (version >= SaveVersion::kWaveGroups)
    {
        const bool padded = version < SaveVersion::kWaveGroupsShort;
        // A portal takes 13 bytes: two cell coordinates, the time and the opened flag. The older
        // layout has eight more after the cell, which makes 21.
        if (!FileUtils::ReadInt(stream, count) || !FileUtils::CountFits(stream, count, padded ? 21 : 13))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            HLK_WavePortal portal;
            if (!FileUtils::ReadInt(stream, portal.cell.x) || !FileUtils::ReadInt(stream, portal.cell.y))
                return false;
            if (padded && !HlkWavesSkip8(stream))
                return false;
            if (!FileUtils::ReadFloat32(stream, portal.time) || !HlkWavesReadBool(stream, portal.opened))
                return false;
            m_portals.push_back(std::move(portal));
        }
    }
    int32_t marker = 0;
    if (!FileUtils::ReadInt(stream, marker))
        return false;
    if (s_world)
    {
        // Only an opened portal had its fog and entity; one still to open gets them when it does.
        for (HLK_WavePortal& portal : m_portals)
            if (portal.opened)
                portal.entity = s_world->ReattachPortal(portal.cell, m_timeLeft + 5.0f, m_timeLeft + 7.0f, portal.fog);
        // Only a running wave's bar is set here; the countdown's bar comes with the next
        // one-second tick.
        if (m_waveState == 1)
            s_world->SetWaveBar(true, -1.0f, 1.0f);
    }
    return true;
}
