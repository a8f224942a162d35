// The wave controller's ratio table, schedule, wave size, phase machine, HUD bar and saved record.
// Where groups open and how creatures come, move and go is in MonstersWavesSpawning.cpp.
#include "Source/Game/creatures/MonstersWaves.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/WaveRecordVersions.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/SpineBlock.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"
#include "core/SafeRef.h"
#include "core/TextFields.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>

namespace
{
// The spine blocks sway while a wave runs.
[[maybe_unused]] const bool s_spineWaveQueryInstalled =
    (SpineBlock::SetWaveQuery([] { return MonstersWaves::Instance()->IsWaveRunning(); }), true);
// Falls back to 2 without a level or header, so waves are scheduled and ComputeWaveSize caps them
// at 150. Difficulty 0 is the value that turns scheduling off.
int32_t WavesDifficulty()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && level->GetHeader() ? level->GetHeader()->difficulty : 2;
}

// Gives 0 when no level exists, so callers need no check of their own.
int32_t WavesLevelInt(const char* key)
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level ? level->GetInt(key) : 0;
}

// Only the presence of the key counts, not its value; without a level the waves count as above
// ground.
bool WavesIsUnderground()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    return level && level->Has("params/underground");
}

// "true" (any case) or a number other than 0.
bool WavesReadTruth(const TiXmlElement* element, const char* name)
{
    // A missing attribute reads as false.
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    String value(text);
    value.ToLower();
    return value == "true" || XmlParam::TextToInt(text) != 0;
}

// Gives one id per listed name, in the order of the list; a missing attribute gives an empty list,
// which excludes no planet.
std::vector<int32_t> WavesReadExcludedPlanets(const TiXmlElement* element)
{
    std::vector<int32_t> ids;
    const char* text = element->Attribute("exclude_planets");
    if (!text)
        return ids;
    for (const std::string& name : SplitTrimmed(text, ','))
        ids.push_back(PlanetTypes::Instance()->FindIdByName(HashString(String(name.c_str())).Hash()));
    return ids;
}

// A flag takes exactly one byte, which the record sizes checked in LoadState count on.
bool WavesWriteBool(IByteStream& stream, bool value) { return FileUtils::WriteRaw8(stream, value ? 1 : 0); }

bool WavesReadBool(IByteStream& stream, bool& value)
{
    uint8_t byte = 0;
    if (!FileUtils::ReadRaw8(stream, byte))
        return false;
    // Any byte other than 0 reads as true; when the read fails, the caller's value stays as it
    // was.
    value = byte != 0;
    return true;
}

// Passes over bytes by reading them into a small buffer, so a request above 8 is refused instead
// of running past its end.
bool WavesSkip(IByteStream& stream, int bytes)
{
    uint8_t ignored[8];
    return bytes <= 8 && stream.ReadBytes(ignored, bytes);
}

// Reads x before y, the order SaveState writes them in.
bool WavesReadCell(IByteStream& stream, vec2i& cell)
{
    return FileUtils::ReadInt(stream, cell.x) && FileUtils::ReadInt(stream, cell.y);
}
} // namespace

// ---- WaveGroup ----

WaveGroup::WaveGroup() = default;
// The other members keep their defaults: not opened, no fog, no portal.
WaveGroup::WaveGroup(float delay_, const vec2i& cell_) : delay(delay_), cell(cell_) {}
// The copies and the destructor are defined here because the header only declares ItemEntity,
// while handling the portal reference needs its full type.
WaveGroup::WaveGroup(const WaveGroup& other) = default;
WaveGroup& WaveGroup::operator=(const WaveGroup& other) = default;
WaveGroup::~WaveGroup() = default;

// ---- The controller ----

MonstersWaves::MonstersWaves()
{
    LoadConfig();
    SetWaveBar(false, -1.0f, 1.0f);
    // The listener is registered with this object as its owner, the key the destructor removes it
    // by.
    AddGlobalEventListener(
        HashString("OneSecondTicker"),
        GlobalEventListener{new Container<MonstersWaves, void()>(this, &MonstersWaves::OnOneSecondTick), this});
}

// The listener holds a plain pointer to this object, so it has to go with it; otherwise the next
// tick would call into a destroyed controller.
MonstersWaves::~MonstersWaves() { RemoveGlobalEventListeners(this); }

// Null means either an index past the end or a creature that has been destroyed.
Creature* MonstersWaves::GetLive(size_t index) const { return index < m_live.size() ? m_live[index]->Get() : nullptr; }

void MonstersWaves::AddLive(Creature* creature)
{
    // m_live and m_liveCells run in parallel: index i in both means the same creature, so anything
    // added to or removed from one must be matched in the other.
    m_live.push_back(std::make_unique<SafeRef<Creature>>(creature));
    m_liveCells.push_back(creature ? creature->GetCell() : vec2i(0, 0));
}

// Fills the gap with the last element instead of shifting the rest, so the order changes and a
// loop that removes must look at the same index again. The index must be valid; it is not checked.
void MonstersWaves::RemoveLiveAt(size_t index)
{
    m_live[index] = std::move(m_live.back());
    m_live.pop_back();
    m_liveCells[index] = m_liveCells.back();
    m_liveCells.pop_back();
}

void MonstersWaves::SetState(bool scheduled, int32_t phase, float timer)
{
    m_scheduled = scheduled;
    m_phase = phase;
    m_timer = timer;
    // The total follows the timer, so the bar's fill starts at 1 - t / t = 0.
    m_timerTotal = timer;
}

// These four numbers are what EndWave rates. For example 0 victims, 95 gone, 10 dwarves and 100
// spawned give 0% lost and 95% gone, so the next wave grows by 35%.
void MonstersWaves::SetCounters(int32_t victims, int32_t gone, int32_t dwarvesAtStart, int32_t spawned)
{
    m_victims = victims;
    m_gone = gone;
    m_dwarvesAtStart = dwarvesAtStart;
    m_spawned = spawned;
}

void MonstersWaves::SetBaseSize(int32_t size, int32_t adjustPercent)
{
    // A size of 0 makes the next ComputeWaveSize take the level's own count again.
    m_baseSize = size;
    m_adjustPercent = adjustPercent;
}

void MonstersWaves::SetWaveBar(bool visible, float seconds, float fill) const
{
    if (GetServices().setWaveBar)
        GetServices().setWaveBar(visible, seconds, fill);
}

int32_t MonstersWaves::CountLivingWorkers() const
{
    // The registered service wins over the AI manager. With neither the count is 0, which sends an
    // attack into retreat at once and leaves the next wave's size unchanged.
    if (GetServices().countLivingWorkers)
        return GetServices().countLivingWorkers();
    const AIManager* manager = AIManager::InstanceIfExists();
    return manager ? manager->CountLivingWorkers() : 0;
}

int32_t MonstersWaves::ColonyLevel() const { return GetServices().colonyLevel ? GetServices().colonyLevel() : 1; }

// While this holds, UpdateWave leaves the phases alone and calls CreateHalloweenGroup instead, and
// the countdown is not shown on the bar.
bool MonstersWaves::IsHalloweenMode() const
{
    return GetServices().isHalloweenPrizeActive && GetServices().isHalloweenPrizeActive();
}

// ---- Configuration ----

void MonstersWaves::LoadConfig()
{
    m_ratios.clear();
    engXml document;
    ModDataSources game;
    game.FindPackages(String(), false);
    // The game's own data goes into the document first and the enabled mods are merged over it, so
    // this order decides whose entries win.
    game.LoadAll(document, kConfigKind);
    ModDataSources::LoadEnabledMods(document, kConfigKind);
    // ParseRatios accepts a null root and then gives an empty table.
    m_ratios = ParseRatios(document.GetRoot().Element());
}

std::vector<WaveRatio> MonstersWaves::ParseRatios(const TiXmlElement* root)
{
    std::vector<WaveRatio> ratios;
    const TiXmlElement* table = root ? root->FirstChildElement("ratios") : nullptr;
    // With no root or no "ratios" element the loop starts at null and the result is empty.
    for (const TiXmlElement* e = table ? table->FirstChildElement("ratio") : nullptr; e; e = e->NextSiblingElement())
    {
        WaveRatio ratio;
        ratio.name = XmlParam::GetString(e, "name", String());
        ratio.nameHash = HashString(ratio.name).Hash();
        ratio.weight = XmlParam::GetInt(e, "weight", 0);
        ratio.necessarily = WavesReadTruth(e, "necessarily");
        ratio.count = std::min(XmlParam::GetInt(e, "count", 1), kMaxSpawnCount);
        ratio.level = XmlParam::GetInt(e, "level", 1);
        ratio.mode = XmlParam::GetString(e, "mode", String());
        ratio.excludedPlanets = WavesReadExcludedPlanets(e);
        ratios.push_back(std::move(ratio));
    }
    return ratios;
}

// ---- Schedule and phases ----

void MonstersWaves::ScheduleNextWave()
{
    // A caller that wants a new countdown must clear m_scheduled first, as StartWave and EndWave
    // do; otherwise this returns with the old timer still running.
    if (m_scheduled || WavesDifficulty() == 0 || GameSession::GetNetworkMode() != GameSession::kNetworkAlone)
        return;
    m_phase = kPhaseCountdown;
    m_scheduled = true;
    const Config* config = Config::Instance();
    const float day = config->daytime;
    const float night = config->nighttime;
    const float riseFall = config->risefalltime;
    // One full cycle: day, night and the two transitions between them, each risefalltime long.
    const float length = day + night + 2.0f * riseFall;
    const World* world = CurrentWorld;
    const int32_t phase = world ? world->GetDayPhase() : World::kPhaseDay;
    const float spent = world ? world->GetDayNight().GetClock().phaseTimer : 0.0f;
    // Whole cycles less the time spent in the current phase; the switch then shifts the result to
    // the start of a night. With day 600, night 300, transitions of 60 and a wave time of 1, a day
    // 100 s old gives 1020 - 100 - 60 - 300 = 560: the 500 s of day left plus the evening's 60.
    float t = static_cast<float>(WavesLevelInt("params/monstersWaveTime")) * length - spent;
    switch (phase)
    {
    case World::kPhaseDay: t += -riseFall - night; break;
    case World::kPhaseSunset: t += -riseFall - night - day; break;
    // From dusk and night on, a wave time of 1 means the night after the current one, while by day
    // or at sunset it means the coming night.
    case World::kPhaseDusk: t += 0.5f * riseFall; break;
    case World::kPhaseNight: break;
    case World::kPhaseDawn: t += -night; break;
    case World::kPhaseSunrise: t += -0.5f * riseFall - night; break;
    default: break;
    }
    // EndWave divides by this counter, so it must finish its rating before it calls here.
    m_spawned = 0;
    m_timer = t;
    m_timerTotal = t;
    // 1 - t / t: an empty bar with the countdown.
    SetWaveBar(true, t, 0.0f);
}

void MonstersWaves::StartWave()
{
    const World* world = CurrentWorld;
    const int32_t dayPhase = world ? world->GetDayPhase() : World::kPhaseDay;
    if (dayPhase == World::kPhaseDay || dayPhase == World::kPhaseSunrise)
    {
        // Cleared first, because ScheduleNextWave does nothing while a wave is scheduled.
        m_scheduled = false;
        ScheduleNextWave();
        return;
    }
    const Config* config = Config::Instance();
    m_phase = kPhaseSpawning;
    m_victims = 0;
    m_gone = 0;
    // The number EndWave measures the losses against, so it is taken before any creature of the
    // wave appears.
    m_dwarvesAtStart = CountLivingWorkers();
    // The spawning and attack phases share this one timer: the attack has only what spawning left
    // of the night.
    m_timer = config->nighttime;
    SetWaveBar(true, -1.0f, 1.0f);
    const int32_t size = ComputeWaveSize();
    // The night's length shares the wave into groups. A night shorter than 13 s (19 s
    // underground) would give a divisor of 0 and an endless group count; it counts as 1.
    int32_t divisor = static_cast<int32_t>((config->nighttime - 10.0f) / 3.0f);
    if (WavesIsUnderground())
        divisor /= 3;
    divisor = std::max(divisor, 1);
    // Rounded up, so a remainder gets a group of its own. A night of 100 s gives a divisor of 30,
    // and 95 creatures then make 4 groups; underground the divisor is 10 and the same 95 would
    // make 10.
    int32_t groups = static_cast<int32_t>(std::ceil(static_cast<double>(size) / static_cast<double>(divisor)));
    groups = std::max(groups, 1);
    if (groups >= 5)
        StoreAchievements::SetAchievement("ACH_ARMAGEDDON");
    m_groups.clear();
    for (int32_t i = 0; i < groups; ++i)
    {
        const vec2i cell = ChooseSpawnCell();
        // The first group always has delay 0. For draws from 0 to 1 the next ones fall in 5 to 10
        // s, 10 to 20 s and 15 to 30 s; these ranges overlap, so groups need not open in list
        // order.
        m_groups.emplace_back((Random::Float() * 5.0f + 5.0f) * static_cast<float>(i), cell);
    }
    // Comes after the groups are made, because the entries are dealt over them.
    BuildSpawnList(size);
}

// Each call applies m_adjustPercent to the stored base again, so it is meant to run once per wave.
int32_t MonstersWaves::ComputeWaveSize()
{
    if (m_baseSize == 0)
        m_baseSize = WavesLevelInt("params/monstersWaveCount");
    // Worked out in 64 bits so the product cannot overflow; the division drops the fraction. A
    // base of 10 at 35% changes by 3, to 13.
    const int64_t change = static_cast<int64_t>(m_baseSize) * m_adjustPercent / 100;
    int64_t size = m_baseSize + change;
    // A small base would never move when its percentage rounds to 0, so it moves by one: 3 at -10%
    // becomes 2.
    if (change == 0 && m_adjustPercent != 0)
        size += m_adjustPercent > 0 ? 1 : -1;
    const int32_t difficulty = WavesDifficulty();
    int64_t cap = difficulty <= 0   ? 0
                  : difficulty == 1 ? 100
                  : difficulty == 2 ? 150
                  : difficulty == 3 ? 200
                  : difficulty == 4 ? 250
                                    : 300;
    // Stored before the halving and the cap, so neither builds up from wave to wave. At difficulty
    // 2 a base of 200 with 35% returns 150 but keeps 270 for the next wave.
    m_baseSize = static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX));
    if (WavesIsUnderground())
    {
        size /= 2;
        cap /= 2;
    }
    // The cap is applied after the minimum of 5, so difficulty 0 gives 0 and not 5.
    return static_cast<int32_t>(std::min(std::max<int64_t>(size, 5), cap));
}

void MonstersWaves::EndWave()
{
    // Also keeps the two divisions below from dividing by 0.
    if (m_spawned <= 0 || m_dwarvesAtStart <= 0)
        m_adjustPercent = 0;
    else
    {
        // Whole percentages, fractions dropped: 4 victims among 10 dwarves are 40% and shrink the
        // next wave, while 1 among 200 counts as 0%, no loss.
        const int64_t lost = static_cast<int64_t>(m_victims) * 100 / m_dwarvesAtStart;
        const int64_t killed = static_cast<int64_t>(m_gone) * 100 / m_spawned;
        // The first match wins. What matches nothing, such as 30% lost or half or fewer of the
        // creatures gone, leaves the size as it is.
        if (lost >= 40)
            m_adjustPercent = -10;
        else if (lost == 0 && killed > 90)
            m_adjustPercent = 35;
        else if (lost <= 25 && killed > 50)
            m_adjustPercent = 20;
        else
            m_adjustPercent = 0;
    }
    // Must follow the rating, since the rescheduling resets m_spawned, and must precede
    // ScheduleNextWave, which would otherwise return at once.
    m_scheduled = false;
    ScheduleNextWave();
    CloseGroups();
    // Creatures that had not come yet are dropped with the wave.
    m_entries.clear();
    // Dismissing may destroy a creature, which clears its safe reference; the list is let go
    // first.
    std::vector<std::unique_ptr<SafeRef<Creature>>> live = std::move(m_live);
    m_live.clear();
    m_liveCells.clear();
    for (const auto& ref : live)
        if (Creature* creature = ref->Get())
            creature->Dismiss();
    // Asks only that a dwarf is alive at the end, however many creatures were beaten.
    if (CountLivingWorkers() > 0)
        StoreAchievements::SetAchievement("ACH_MONSTERS_WAVE");
}

void MonstersWaves::UpdateWave(float dt)
{
    // A network client does not run the waves itself.
    if (NetworkHelper::HlkClientExists())
        return;
    const World* world = CurrentWorld;
    if (!world)
        return;
    // Daybreak ends the wave whatever its phase, as long as groups stand. This lies outside
    // StepPhase, so it also works in Halloween mode, where the phases are not stepped.
    if (!m_groups.empty() && world->GetDayPhase() == World::kPhaseDay)
        EndWave();
    // Runs without a scheduled wave too, so waiting entries still come.
    SpawnDueEntries(dt);
    if (m_scheduled)
    {
        // Counted down before the phase step, so a timer that runs out is acted on in the same
        // frame.
        m_timer -= dt;
        OpenGroups(dt);
        if (!IsHalloweenMode())
            StepPhase(dt);
    }
    // Gone creatures leave the list before the check whether the groups can close; StepPhase sees
    // the shorter list in the next frame.
    RemoveGoneCreatures();
    CloseGroupsIfDone();
    if (IsHalloweenMode())
        CreateHalloweenGroup();
}

void MonstersWaves::StepPhase(float dt)
{
    // The phases go countdown, spawning, attack, retreat and back to countdown through EndWave;
    // their numeric values do not follow that order.
    switch (m_phase)
    {
    case kPhaseCountdown:
    {
        // Clamped before the cast, because converting a float outside the integer range is
        // undefined.
        const int32_t whole = static_cast<int32_t>(std::clamp(m_timer, -2.0e9f, 2.0e9f));
        // Limits the tutorial request to once per whole second instead of once per frame during
        // the last minute.
        if (whole != m_lastWholeSecond)
        {
            m_lastWholeSecond = whole;
            if (m_timer < 60.0f && GetServices().showTutorial)
                GetServices().showTutorial("wave_comming");
        }
        if (m_timer <= 0.0f)
            StartWave();
        // Difficulty 0 also stops a countdown that is already running.
        if (WavesDifficulty() == 0)
            m_scheduled = false;
        break;
    }
    case kPhaseSpawning:
        // The first live creature starts the attack; entries and groups still waiting keep coming
        // during it.
        if (!m_live.empty())
            m_phase = kPhaseAttack;
        break;
    case kPhaseAttack:
        // The night is over or no dwarf is left to attack: the creatures turn back and get the
        // length of one transition to leave.
        if (m_timer <= 0.0f || CountLivingWorkers() == 0)
        {
            m_phase = kPhaseRetreat;
            m_timer = Config::Instance()->risefalltime;
            SendCreaturesBack();
        }
        else if (!m_retargetOff)
            RetargetIdleCreatures();
        if (m_live.empty())
        {
            // The list must stay empty for kEndDelay seconds on end. Any live creature restarts
            // the delay, so a short gap between two groups does not end the wave.
            m_endDelay -= dt;
            if (m_endDelay <= 0.0f)
            {
                // Repelled.
                if (!NetworkHelper::HlkClientExists() && GetServices().addExperience)
                {
                    // The reward is the level squared times 100, so level 5 earns 2500; 64 bits
                    // and the clamp keep a huge level from overflowing.
                    const int64_t level = ColonyLevel();
                    GetServices().addExperience(
                        static_cast<int32_t>(std::clamp<int64_t>(level * level * 100, INT32_MIN, INT32_MAX)));
                }
                if (GetServices().cheerWorkers)
                    GetServices().cheerWorkers();
                EndWave();
            }
        }
        else
            m_endDelay = kEndDelay;
        break;
    case kPhaseRetreat:
        // The retreat ends early once no creature is left.
        if (m_timer <= 0.0f || m_live.empty())
            EndWave();
        break;
    default: break;
    }
}

void MonstersWaves::OnOneSecondTick()
{
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    // Only a manager that exists can switch the bar's updates off.
    if (monsters && !monsters->AreWavesEnabled())
        return;
    // The share of the countdown that has passed: 100 s left of 400 fill 0.75 of the bar. A total
    // of 0 gives an empty bar instead of a division by 0.
    const float fill = m_timerTotal > 0.0f ? 1.0f - m_timer / m_timerTotal : 0.0f;
    if (NetworkHelper::HlkClientExists())
    {
        // A client goes by the times alone, without looking at the schedule or the phase.
        if (m_timer > 0.0f && m_timerTotal > 0.0f)
            SetWaveBar(true, m_timer, fill);
    }
    else if (m_scheduled && m_phase == kPhaseCountdown && !IsHalloweenMode())
        SetWaveBar(true, m_timer, fill);
}

// ---- Saving ----

bool MonstersWaves::SaveState(IByteStream& stream) const
{
    // In the lines below the write stands before "&& ok", so each field is still written after a
    // failure while the result remembers it. The order is the record's format and must match
    // LoadState.
    bool ok = FileUtils::WriteInt(stream, m_victims);
    ok = FileUtils::WriteInt(stream, m_gone) && ok;
    ok = FileUtils::WriteInt(stream, m_dwarvesAtStart) && ok;
    ok = FileUtils::WriteInt(stream, m_spawned) && ok;
    ok = WavesWriteBool(stream, m_scheduled) && ok;
    ok = FileUtils::WriteInt(stream, m_phase) && ok;
    ok = FileUtils::WriteFloat32(stream, m_timer) && ok;
    ok = FileUtils::WriteFloat32(stream, m_timerTotal) && ok;
    ok = FileUtils::WriteInt(stream, m_baseSize) && ok;
    ok = FileUtils::WriteInt(stream, m_adjustPercent) && ok;
    ok = WavesWriteBool(stream, m_retargetOff) && ok;
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_live.size())) && ok;
    // Creatures are saved as indices from the monsters manager, not as pointers; -1 stands for all
    // of them when there is no manager.
    for (const auto& ref : m_live)
        ok = FileUtils::WriteInt(stream, monsters ? monsters->SavedIndexOf(ref->Get()) : -1) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_entries.size())) && ok;
    for (const WaveSpawnEntry& entry : m_entries)
    {
        ok = FileUtils::WriteString(stream, std::string(entry.kind.c_str())) && ok;
        ok = FileUtils::WriteInt(stream, entry.groupCell.x) && ok;
        ok = FileUtils::WriteInt(stream, entry.groupCell.y) && ok;
        ok = FileUtils::WriteFloat32(stream, entry.delay) && ok;
        ok = FileUtils::WriteInt(stream, entry.count) && ok;
    }
    ok = FileUtils::WriteInt(stream, m_walkSpeed) && ok;
    ok = FileUtils::WriteInt(stream, m_climbSpeed) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_groups.size())) && ok;
    for (const WaveGroup& group : m_groups)
    {
        ok = FileUtils::WriteInt(stream, group.cell.x) && ok;
        ok = FileUtils::WriteInt(stream, group.cell.y) && ok;
        ok = FileUtils::WriteFloat32(stream, group.delay) && ok;
        ok = WavesWriteBool(stream, group.opened) && ok;
    }
    // The end marker closes the record; true means that every write succeeded.
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool MonstersWaves::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // The lists belong to the world being read; what an older file lacks stays empty.
    m_entries.clear();
    m_groups.clear();
    m_live.clear();
    m_liveCells.clear();
    if (!FileUtils::ReadInt(stream, m_victims) || !FileUtils::ReadInt(stream, m_gone) ||
        !FileUtils::ReadInt(stream, m_dwarvesAtStart) || !FileUtils::ReadInt(stream, m_spawned))
        return false;
    // Records older than kWaveGroups hold 8 more bytes here and again after the timers; they are
    // passed over so that the next fields line up.
    if (version < SaveVersion::kWaveGroups && !WavesSkip(stream, 8))
        return false;
    if (!WavesReadBool(stream, m_scheduled) || !FileUtils::ReadInt(stream, m_phase) ||
        !FileUtils::ReadFloat32(stream, m_timer) || !FileUtils::ReadFloat32(stream, m_timerTotal))
        return false;
    if (version < SaveVersion::kWaveGroups && !WavesSkip(stream, 8))
        return false;
    if (!FileUtils::ReadInt(stream, m_baseSize) || !FileUtils::ReadInt(stream, m_adjustPercent) ||
        !WavesReadBool(stream, m_retargetOff))
        return false;

    int32_t liveCount = 0;
    // The count is checked against the stream, at 4 bytes per index, before the loop trusts it, so
    // a damaged count cannot drive a huge loop.
    if (!FileUtils::ReadInt(stream, liveCount) || !FileUtils::CountFits(stream, liveCount, 4))
        return false;
    const MonstersManager* monsters = MonstersManager::InstanceIfExists();
    for (int32_t i = 0; i < liveCount; ++i)
    {
        int32_t index = -1;
        if (!FileUtils::ReadInt(stream, index))
            return false;
        // An index outside the registry is skipped.
        if (Creature* creature = monsters ? monsters->CreatureForSavedIndex(index) : nullptr)
            AddLive(creature);
    }

    if (version >= SaveVersion::kWaveSpawnEntries)
    {
        // The count adds 4 bytes to an entry, hence the smallest sizes of 21 with it and 17
        // without; older entries keep the default count of 1.
        const bool withCount = version >= SaveVersion::kWaveEntryCount;
        int32_t entryCount = 0;
        if (!FileUtils::ReadInt(stream, entryCount) || !FileUtils::CountFits(stream, entryCount, withCount ? 21 : 17))
            return false;
        for (int32_t i = 0; i < entryCount; ++i)
        {
            WaveSpawnEntry entry;
            std::string kind;
            if (!FileUtils::ReadString(stream, kind) || !WavesReadCell(stream, entry.groupCell) ||
                !FileUtils::ReadFloat32(stream, entry.delay))
                return false;
            if (withCount && (!FileUtils::ReadInt(stream, entry.count) || entry.count > kMaxSpawnCount))
                return false;
            entry.kind = String(kind.c_str());
            // The target is not saved.
            entry.target = vec2i(0, 0);
            m_entries.push_back(std::move(entry));
        }
    }
    // With an older record both speeds keep the values the controller already has.
    if (version >= SaveVersion::kWaveSpeeds &&
        (!FileUtils::ReadInt(stream, m_walkSpeed) || !FileUtils::ReadInt(stream, m_climbSpeed)))
        return false;
    if (version >= SaveVersion::kWaveGroups)
    {
        // A group takes 13 bytes: 8 for the cell, 4 for the delay and 1 for the flag. Older
        // records have 8 more between cell and delay, which makes 21.
        const bool withExtra = version < SaveVersion::kWaveGroupsShort;
        int32_t groupCount = 0;
        if (!FileUtils::ReadInt(stream, groupCount) || !FileUtils::CountFits(stream, groupCount, withExtra ? 21 : 13))
            return false;
        for (int32_t i = 0; i < groupCount; ++i)
        {
            WaveGroup group;
            if (!WavesReadCell(stream, group.cell) || (withExtra && !WavesSkip(stream, 8)) ||
                !FileUtils::ReadFloat32(stream, group.delay) || !WavesReadBool(stream, group.opened))
                return false;
            m_groups.push_back(group);
        }
    }
    int32_t marker = 0;
    if (!FileUtils::ReadInt(stream, marker))
        return false;

    // Each group shows its fog again and finds its portal standing at its cell.
    std::vector<ItemEntity*> portals;
    // The portals are looked up among the world's item entities, so those must be in place before
    // this runs; without groups the search is skipped.
    if (const World* world = CurrentWorld; world && !m_groups.empty())
        portals = world->CollectItemEntities(Prop_hell_portal);
    for (WaveGroup& group : m_groups)
    {
        // The fog's index is not part of the record, so the effect is started anew.
        group.fog = PlayFog(group.cell);
        for (ItemEntity* portal : portals)
            if (portal->GetCellPos() == group.cell)
            {
                // The first portal on the cell is taken; a group with none there keeps a null
                // portal.
                group.portal = portal;
                break;
            }
    }
    // Restores the full bar without seconds that StartWave shows; a countdown gets its bar from
    // the next one-second tick.
    if (m_phase == kPhaseSpawning || m_phase == kPhaseAttack)
        SetWaveBar(true, -1.0f, 1.0f);
    return true;
}
