// The ent spawner's countdown by the phase of the day, its respawn and its record.
#include "Source/Game/races/EntSpawner.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/BehaviourParams.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/Ent.h"
#include "Source/Game/races/GroundShaping.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/RecordIo.h"

// Turns elapsed game time into the next creature of the configured kind. Awake reads the interval
// and kind that the later steps use, Start fixes the first timer and the cell, and Update spends
// the timer only while the behaviour is enabled. Each spawn rearms the timer before disabling the
// behaviour, so a later wake resumes from the value computed at that moment.
REGISTER_GAME_BEHAVIOUR(EntSpawner)

void EntSpawner::Awake()
{
    m_intervalDays = BehaviourParamFloat(*this, "interval_days");
    m_spawnKind = GetParam(HashString("spawn"));
    SetSaveable(true);
}

// With day 300, night 200, rise and fall 50, a game day is 300 + 200 + 2 × 50 = 600 s. Two days in
// phase 1 with 30 s spent give 1200 - 30 - 550 = 620 s. Phases without a case add no term.
float EntSpawner::ComputeInterval(float intervalDays, float daytime, float nighttime, float risefalltime, int32_t phase,
                                  float spentInPhase)
{
    const float day = daytime + nighttime + 2.0f * risefalltime;
    float term = 0.0f;
    switch (phase)
    {
    case 0: term = -risefalltime - nighttime; break;
    case 1: term = -risefalltime - nighttime - daytime; break;
    case 2: term = risefalltime * 0.5f; break;
    case 4: term = -nighttime; break;
    case 5: term = -risefalltime * 0.5f - nighttime; break;
    default: break;
    }
    return intervalDays * day - spentInPhase + term;
}

float EntSpawner::ComputeInterval() const
{
    const Config* config = Config::InstanceIfExists();
    const World* world = GetOwner() ? GetOwner()->GetWorld() : nullptr;
    // A zero interval makes the next enabled Update spawn at once.
    if (!config)
        return 0.0f;
    const int32_t phase = world ? GroundShaping::DayPhase(*world) : 0;
    const float spent = world ? GroundShaping::TimeInDayPhase(*world) : 0.0f;
    return ComputeInterval(m_intervalDays, config->daytime, config->nighttime, config->risefalltime, phase, spent);
}

void EntSpawner::Start()
{
    m_timer = ComputeInterval();
    if (m_cell != vec2i(0, 0))
        return;
    // The list can still hold destroyed ents, so the first one not destroyed gives the cell. If
    // there is none, the cell stays at (0, 0), which Update treats as unset.
    for (const Ent* ent : Ent::GetLiveEnts())
        if (!ent->IsDestroyed())
        {
            m_cell = ent->GetTransform()->GetCell();
            break;
        }
    SetEnabled(false);
}

void EntSpawner::Update(float dt)
{
    m_timer -= dt;
    if (m_timer > 0.0f)
        return;
    const HashString level(Ent::kLevelValue);
    // Raised before the creature is made, so the new one can already scale by it. A missing value
    // counts as 1, so the first raise gives 2.
    Blackboard::SetValue(level, SimpleVariant(Blackboard::GetValue(level).AsInt(1) + 1));
    // A spawner that never saw an ent has no place for the next one: it makes none rather than
    // putting one in the world's corner, and sleeps again.
    if (m_cell != vec2i(0, 0) && !m_spawnKind.empty())
    {
        if (MonstersManager* monsters = MonstersManager::InstanceIfExists())
            monsters->CreateCreature(m_spawnKind, m_cell, true, nullptr);
    }
    else if (m_cell == vec2i(0, 0))
        CoreServices::Log(CoreServices::kWarning, "EntSpawner: no ent was ever seen, so no place for the next one");
    m_timer = ComputeInterval();
    SetEnabled(false);
}

void EntSpawner::SaveState(IByteStream& stream)
{
    // The base record comes first, and LoadState has to read the same fields in the same order.
    GameBehaviour::SaveState(stream);
    RecordIo::Writer(stream).Float(m_timer).Int(m_cell.x).Int(m_cell.y);
}

bool EntSpawner::LoadState(IByteStream& stream)
{
    if (!GameBehaviour::LoadState(stream))
        return false;
    return RecordIo::Reader(stream).Float(m_timer).Int(m_cell.x).Int(m_cell.y).Ok();
}
