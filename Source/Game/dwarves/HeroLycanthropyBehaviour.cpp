// The werewolf hero: the change into a werewolf for a fight and back after it.
#include "Source/Game/dwarves/HeroLycanthropyBehaviour.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "core/Random.h"

// Swaps the hero for a werewolf when it fights and swaps it back later, each change being finished
// by a short scheduled task. Update calls StartTransformation, which schedules Spawn, and
// schedules Back itself once the creature has stopped fighting and m_returnTimer has run out.
// m_changing is set during either delay, so that a second change does not start while one is
// pending.
REGISTER_GAME_BEHAVIOUR(HeroLycanthropyBehaviour)

HeroLycanthropyBehaviour::HeroLycanthropyBehaviour() { SetSaveable(true); }

HeroLycanthropyBehaviour::~HeroLycanthropyBehaviour() = default;

void HeroLycanthropyBehaviour::Awake()
{
    m_settings = werewolf::ReadSettings(*this);
    m_returnDuration = heroes::ParamFloat(*this, "return_duration", 10.0f);
    m_dwarf = heroes::FindWorkerInParents(GetOwner());
}

void HeroLycanthropyBehaviour::Start()
{
    m_dwarf = dynamic_cast<Worker*>(GetOwner());
    // A werewolf already present stands in for the hero, so the hero's own creature is switched
    // off.
    if (m_dwarf && werewolf::FindWerewolf(GetTransform()))
        m_dwarf->SetCreatureActive(false);
}

void HeroLycanthropyBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    m_returnTimer -= dt;
    if (m_dwarf && m_dwarf->IsCreatureActive() && m_dwarf->GetActivity() == Worker::kActivityFight)
    {
        StartTransformation();
        // Only the sideways movement is stopped; the vertical speed is kept, so a falling hero
        // goes on falling.
        m_dwarf->SetVelocity(vec2f(0.0f, m_dwarf->GetVelocity().y));
    }
    Worker* dwarf = heroes::WorkerOf(GetOwner());
    if (!dwarf || dwarf->GetState() == Worker::kStateDead || dwarf->IsDead())
        return;
    Battle* creature = werewolf::FindWerewolfCreature(GetTransform());
    if (!creature)
        return;
    if (werewolf::IsDead(*creature))
    {
        dwarf->Die();
        dwarf->GetTransform()->DetachChildren();
    }
    if (creature->GetActivity() != Worker::kActivityFight && m_returnTimer <= 0.0f && !m_changing)
    {
        m_changing = true;
        if (werewolf::FindWerewolf(GetTransform()))
            werewolf::PlayEffect(m_settings, m_dwarf, kEffectSeconds);
        GetScheduler().Schedule([] { return DelayOfSeconds(kChangeDelaySeconds); },
                                [this](tsc::TaskContext) { Back(); });
    }
}

// LoadState consumes no bytes either; the two have to change together or the stream gets out of
// step.
void HeroLycanthropyBehaviour::SaveState(IByteStream& stream) { (void)stream; }

bool HeroLycanthropyBehaviour::LoadState(IByteStream& stream)
{
    (void)stream;
    return true;
}

void HeroLycanthropyBehaviour::StartTransformation()
{
    if (m_changing)
        return;
    m_changing = true;
    // With a return_duration of 10 and a draw of 2, the way back cannot begin for 12 seconds. The
    // time runs from here, so it includes the delay before Spawn.
    m_returnTimer = m_returnDuration + static_cast<float>(Random::Range(0, 3));
    if (werewolf::FindWerewolf(GetTransform()))
        return;
    if (m_dwarf && m_dwarf->GetState() == Worker::kStateSleeping)
    {
        // The guard is released because the retry enters through this same method and would
        // otherwise return at its first check.
        m_changing = false;
        GetScheduler().Schedule([] { return DelayOfSeconds(kSleepRetrySeconds); },
                                [this](tsc::TaskContext) { StartTransformation(); });
        return;
    }
    werewolf::PlayEffect(m_settings, m_dwarf, kEffectSeconds);
    GetScheduler().Schedule([] { return DelayOfSeconds(kChangeDelaySeconds); }, [this](tsc::TaskContext) { Spawn(); });
}

void HeroLycanthropyBehaviour::Spawn()
{
    // The guard is cleared whether or not the werewolf could be made, so that a failed change
    // does not keep the hero from ever changing again.
    werewolf::Spawn(m_settings, GetTransform(), m_dwarf);
    m_changing = false;
}

void HeroLycanthropyBehaviour::Back()
{
    if (!m_dwarf)
        return;
    m_changing = false;
    werewolf::TransformBack(m_settings, GetTransform(), m_dwarf);
}
