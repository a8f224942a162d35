// The highland waves: countdown, start sound, the wave through the portals, its end, the record.
#include "Source/Game/creatures/HighlandMonstersWaveBehaviour.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/IMonsterPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/RecordIo.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>

// Drives monster waves as a three-state cycle. Update polls the day phase and the colony level to
// leave waiting, counts the remaining seconds down to the wave, and ends the wave at day phase 0,
// which leads to the next countdown and not back to waiting. ChangeState pairs each switch with
// its entry action: entering the countdown computes its length, and entering the wave sends
// requests to the portals. The blackboard holds the dwarf deaths that decide how the next wave's
// size changes, and the flag for the start sound.
REGISTER_GAME_BEHAVIOUR(HighlandMonstersWaveBehaviour)

namespace
{
const HashString kWaveDwarfDeaths("dwarfs_dies_into_monsters_wave");
const HashString kWaveSoundPlaying("monsters_wave_sound_play");

vec2i WavePortalCell(IMonsterPortal* portal)
{
    const auto* behaviour = dynamic_cast<const GameBehaviour*>(portal);
    return behaviour && behaviour->GetTransform() ? behaviour->GetTransform()->GetCell() : vec2i(0, 0);
}
} // namespace

HighlandMonstersWaveBehaviour::HighlandMonstersWaveBehaviour() { SetSaveable(true); }

HighlandMonstersWaveBehaviour::~HighlandMonstersWaveBehaviour()
{
    // Only an instance that ran Start was counted, so one destroyed before that must not lower the
    // count behind IsRunning.
    if (m_started)
        --s_running;
}

void HighlandMonstersWaveBehaviour::Awake()
{
    m_intervalDays = BehaviourParamFloat(*this, "interval_days");
    m_startLevel = BehaviourParamInt(*this, "start_level");
    m_startPopulation = BehaviourParamInt(*this, "start_population");
    m_startSound = GetParam(HashString("start_sound"));
    m_startSoundDelay = BehaviourParamFloat(*this, "start_sound_delay");
    m_startSoundDuration = BehaviourParamFloat(*this, "start_sound_duration");
    m_spawnInterval = BehaviourParamFloat(*this, "spawn_interval");
    if (m_spawnInterval == 0.0f)
        m_spawnInterval = 1.0f;
    m_spawnsMaxCount = BehaviourParamInt(*this, "spawns_max_count");
    m_difficultRatio = BehaviourParamFloat(*this, "difficult_ratio");
    m_machine.Reset(kWaiting, 3);
}

void HighlandMonstersWaveBehaviour::Start()
{
    // A repeated Start must not count this instance twice, because the destructor takes back only
    // one.
    if (!m_started)
    {
        m_started = true;
        ++s_running;
    }
    MonstersManager::Instance()->SetWavesEnabled(false);
    SetWaveBar(false, -1.0f, 1.0f);
}

void HighlandMonstersWaveBehaviour::SetWaveBar(bool visible, float seconds, float fill) const
{
    if (GetServices().setWaveBar)
        GetServices().setWaveBar(visible, seconds, fill);
}

void HighlandMonstersWaveBehaviour::ChangeState(int32_t state)
{
    m_machine.SetState(state);
    OnEnterState(state);
}

float HighlandMonstersWaveBehaviour::ComputeCountdown() const
{
    const Config* config = Config::InstanceIfExists();
    const float day = config ? config->daytime : 0.0f;
    const float night = config ? config->nighttime : 0.0f;
    const float riseFall = config ? config->risefalltime : 0.0f;
    const World* world = GetOwner() && GetOwner()->GetWorld() ? GetOwner()->GetWorld() : CurrentWorld;
    const int32_t phase = world ? world->GetDayPhase() : 0;
    const float spent = world ? world->GetDayNight().GetClock().phaseTimer : 0.0f;
    float countdown = m_intervalDays * (day + night + 2.0f * riseFall) - spent;
    // The phase moves the end of the countdown to the same point of the cycle wherever it begins.
    // With an interval of 1, day 100, night 60 and rise/fall 20, a cycle is 200 seconds: in phase
    // 3 with the timer at 10 the result is 190, in phase 0 it is 190 - 20 - 60 = 110.
    switch (phase)
    {
    case 0: countdown += -riseFall - night; break;
    case 1: countdown += -riseFall - night - day; break;
    case 2: countdown += 0.5f * riseFall; break;
    case 4: countdown += -night; break;
    case 5: countdown += -0.5f * riseFall - night; break;
    default: break;
    }
    return countdown;
}

void HighlandMonstersWaveBehaviour::OnEnterState(int32_t state)
{
    if (state == kCountdown)
    {
        m_remaining = ComputeCountdown();
        // The full length is kept beside the running value, because the bar's fill is measured
        // against it.
        m_total = m_remaining;
    }
    else if (state == kWave)
        StartWave();
}

int32_t HighlandMonstersWaveBehaviour::WaveCap(int32_t difficulty, float ratio, int32_t maxCount)
{
    const float count = static_cast<float>(maxCount);
    // Difficulty 2, ratio 0.25 and a maximum of 20 give 2 * 0.25 * 20 + 20 = 30; difficulty 0
    // leaves the maximum as it is.
    return static_cast<int32_t>(static_cast<float>(difficulty) * ratio * count + count);
}

int32_t HighlandMonstersWaveBehaviour::NextWaveSize(int32_t base, float adjust, int32_t cap)
{
    const int32_t change = static_cast<int32_t>(static_cast<float>(base) * adjust);
    int32_t size = base + change;
    // The cast drops the fraction, so a small base would never change without this step of one. At
    // 0.05 a base of 50 grows by 2 to 52, while a base of 10 gets 0 from the cast and becomes 11;
    // at -0.03 it becomes 9. An adjust of 0 keeps the base.
    if (change == 0 && adjust > 0.0f)
        size = base + 1;
    else if (change == 0 && adjust < 0.0f)
        size = base - 1;
    return std::min(cap, std::max(size, kMinimumWave));
}

std::vector<IMonsterPortal*> HighlandMonstersWaveBehaviour::ChoosePortals()
{
    std::vector<IMonsterPortal*> all;
    IMonsterPortal::CollectAll(all);
    std::vector<IMonsterPortal*> portals;
    for (IMonsterPortal* portal : all)
        if (portal->IsActive())
            portals.push_back(portal);
    // The order decides who survives the thinning below: the earlier portal of a close pair stays.
    // Equal ages keep their collection order.
    std::stable_sort(portals.begin(), portals.end(),
                     [](IMonsterPortal* a, IMonsterPortal* b) { return a->GetAge() < b->GetAge(); });
    // Each kept portal removes the later ones nearer than its own reach; a removed portal never
    // removes others. With a reach of 5 around (0, 0), a portal at (3, 3) goes and one at (3, 4),
    // exactly 5 away, stays. After an erase j stays put, since the next element has moved into its
    // place.
    for (size_t i = 0; i < portals.size(); ++i)
    {
        const vec2i first = WavePortalCell(portals[i]);
        const float reach = static_cast<float>(portals[i]->GetNeighbourDistance());
        for (size_t j = i + 1; j < portals.size();)
        {
            const vec2i other = WavePortalCell(portals[j]);
            const float dx = static_cast<float>(other.x - first.x);
            const float dy = static_cast<float>(other.y - first.y);
            if (std::sqrt(dx * dx + dy * dy) < reach)
                portals.erase(portals.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
    }
    return portals;
}

void HighlandMonstersWaveBehaviour::StartWave()
{
    // Cleared here so that EndWave sees only the deaths of this wave.
    Blackboard::SetValue(kWaveDwarfDeaths, SimpleVariant(int32_t{0}));
    // A base of 0 means that no wave has been sized yet, so the configured population seeds it.
    if (m_basePopulation == 0)
        m_basePopulation = m_startPopulation;
    const int32_t cap = WaveCap(MonstersManager::GetDifficultyIndex(), m_difficultRatio, m_spawnsMaxCount);
    m_basePopulation = NextWaveSize(m_basePopulation, m_adjust, cap);

    const std::vector<IMonsterPortal*> portals = ChoosePortals();
    // With no portal to use, the wave is given up and a new countdown begins, with the sound flag
    // cleared so that it can sound again. This runs inside ChangeState(kWave), which does nothing
    // after the entry action, so the countdown state stands.
    if (portals.empty())
    {
        m_soundStarted = false;
        Blackboard::SetValue(kWaveSoundPlaying, SimpleVariant(false));
        ChangeState(kCountdown);
        return;
    }
    int32_t left = m_basePopulation;
    float delay = kFirstDelay;
    for (IMonsterPortal* portal : portals)
    {
        // A wave of 12 over portals with 5, 4 and 8 free places requests 5, 4 and 3, after 3.0,
        // 3.5 and 4.0 seconds. left then falls to -5, which the check treats like 0. A full portal
        // uses up no delay step, and creatures beyond the total room are not requested.
        const int32_t free = portal->GetFreePlaces();
        if (free <= 0 || left <= 0)
            continue;
        portal->Request(std::min(free, left), delay, m_spawnInterval);
        left -= free;
        delay += kPortalDelayStep;
    }
}

void HighlandMonstersWaveBehaviour::EndWave()
{
    m_soundStarted = false;
    Blackboard::SetValue(kWaveSoundPlaying, SimpleVariant(false));
    SetWaveBar(false, -1.0f, 1.0f);
    // One death is enough to shrink the next wave; StartWave applies the value when it sizes that
    // wave.
    m_adjust = Blackboard::GetValue(kWaveDwarfDeaths).AsInt(0) > 0 ? kShrink : kGrowth;
    std::vector<IMonsterPortal*> portals;
    IMonsterPortal::CollectAll(portals);
    for (IMonsterPortal* portal : portals)
        if (portal->IsActive())
            portal->Close();
}

void HighlandMonstersWaveBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    Behaviour::Debugger::Clear();

    // The bar is refreshed about once a second, and on the first Update because the timer starts
    // at 0.
    if (m_barTimer <= 0.0f)
    {
        m_barTimer = 1.0f;
        switch (m_machine.GetState())
        {
        case kWaiting: SetWaveBar(false, -1.0f, 1.0f); break;
        // With 30 of 120 seconds left the fill is 0.75; a total of 0 shows a full bar instead of
        // dividing by it.
        case kCountdown: SetWaveBar(true, m_remaining, m_total != 0.0f ? 1.0f - m_remaining / m_total : 1.0f); break;
        default: SetWaveBar(true, -1.0f, 1.0f); break;
        }
    }
    else
        m_barTimer -= GetServices().engineFrameTime ? GetServices().engineFrameTime() : dt;

    const World* world = GetOwner() && GetOwner()->GetWorld() ? GetOwner()->GetWorld() : CurrentWorld;
    const int32_t phase = world ? world->GetDayPhase() : 0;
    switch (m_machine.GetState())
    {
    case kWaiting:
    {
        const int32_t level = GetServices().colonyLevel ? GetServices().colonyLevel() : 0;
        if (phase == 3 && level >= m_startLevel)
            ChangeState(kCountdown);
        break;
    }
    case kCountdown:
        m_remaining -= dt;
        // The flag lets the sound start once per countdown, although the condition stays true on
        // each later frame.
        if (!m_soundStarted && m_remaining < m_startSoundDelay)
        {
            m_soundStarted = true;
            if (GetServices().fadeOutBackgroundSounds)
                GetServices().fadeOutBackgroundSounds(kSoundFadeSeconds);
            Blackboard::SetValue(kWaveSoundPlaying, SimpleVariant(true));
            // The sound's name is copied into the task, so the task does not read this object when
            // it runs.
            GetScheduler().Schedule([] { return DelayOfSeconds(kSoundFadeSeconds); },
                                    [sound = m_startSound](tsc::TaskContext) {
                                        if (Sounds* sounds = Sounds::InstanceIfExists())
                                            sounds->Play(sound, vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
                                    });
            // Scheduled together with the sound's task, so the duration includes the fade before
            // the sound. Fractions are dropped: 12.7 counts as 12 seconds.
            GetScheduler().Schedule(
                [seconds = std::trunc(m_startSoundDuration)] { return DelayOfSeconds(seconds); },
                [](tsc::TaskContext) { Blackboard::SetValue(kWaveSoundPlaying, SimpleVariant(false)); });
        }
        if (m_remaining <= 0.0f)
            ChangeState(kWave);
        break;
    default:
        if (phase == 0)
        {
            // EndWave comes first, as it clears the sound flag that the new countdown tests.
            EndWave();
            ChangeState(kCountdown);
        }
        break;
    }
}

void HighlandMonstersWaveBehaviour::SaveState(IByteStream& stream)
{
    TaskBehaviour::SaveState(stream);
    int32_t state = m_machine.GetState();
    // LoadState reads the fields in this same order, so a change here needs the matching change
    // there.
    RecordIo::Writer(stream).Int(state).Float(m_remaining).Float(m_total).Float(m_adjust).Int(m_basePopulation);
}

bool HighlandMonstersWaveBehaviour::LoadState(IByteStream& stream)
{
    if (!TaskBehaviour::LoadState(stream))
        return false;
    int32_t state = kWaiting;
    if (!RecordIo::Reader(stream)
             .Int(state, SaveVersion::kHighlandWaveState)
             .Float(m_remaining, SaveVersion::kHighlandWaveState)
             .Float(m_total, SaveVersion::kHighlandWaveState)
             .Float(m_adjust, SaveVersion::kHighlandWaveGrowth)
             .Int(m_basePopulation, SaveVersion::kHighlandWaveGrowth)
             .Ok())
        return false;
    // A state outside the machine's three restarts it waiting rather than in a state it has not.
    if (state < kWaiting || state > kWave)
        state = kWaiting;
    // A machine that Awake has not set up yet has no states, so it gets them before one is forced.
    if (m_machine.GetCount() == 0)
        m_machine.Reset(kWaiting, 3);
    // Going through ChangeState would recompute a loaded countdown or send a loaded wave's
    // requests again.
    m_machine.ForceState(state);
    return true;
}
