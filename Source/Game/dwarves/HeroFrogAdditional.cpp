// The companions' hero: its band of summoned creatures.
#include "Source/Game/dwarves/HeroFrogAdditional.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/CreatureCreation.h"
#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IAnimation.h"
#include "core/Random.h"

#include <algorithm>

// Keeps the hero's band of companions filled by putting the hero into its action state and
// creating one creature when the animation reports the configured event. A standing hero refills
// the band up to the population, while a long fight sets m_burst, which is counted down with each
// event. Without a dwarf from Start, Update does nothing.
REGISTER_GAME_BEHAVIOUR(HeroFrogAdditional)

HeroFrogAdditional::HeroFrogAdditional() = default;

HeroFrogAdditional::~HeroFrogAdditional() = default;

void HeroFrogAdditional::Awake()
{
    m_population = heroes::ParamInt(*this, "population", 0);
    m_eventName = GetParam(HashString("event"));
    m_spawnKinds = heroes::SplitCommas(GetParam(HashString("spawn")));
}

void HeroFrogAdditional::Start() { m_dwarf = heroes::FindWorkerInParents(GetOwner()); }

void HeroFrogAdditional::Update(float dt)
{
    if (!m_dwarf)
        return;
    Transform* hero = m_dwarf->GetTransform();
    const int32_t children = static_cast<int32_t>(hero->GetChildren().size());
    if (m_dwarf->GetState() == Worker::kStateAttacking)
    {
        m_fightTime += dt;
        // The burst fills the gap to the population but is capped: with a population of 8 and 6
        // children it is 2, with no children it is 5.
        if (m_fightTime > kFightSeconds)
            m_burst = std::min(m_population - children, kMostBurst);
    }
    else
        m_fightTime = 0.0f;

    const int32_t state = m_dwarf->GetState();
    if ((children < m_population && state == Worker::kStateStanding) ||
        (state == Worker::kStateAttacking && m_burst > 0))
        m_dwarf->SetState(kStateAction);

    const IAnimation* animation = m_dwarf->GetCurrentAnimation();
    if (m_dwarf->GetState() == kStateAction && animation && !m_eventName.empty() &&
        animation->GetEvent() == m_eventName)
    {
        // Nothing to draw from an empty list: no companion, but the burst is still counted down.
        if (!m_spawnKinds.empty())
        {
            const String& kind = m_spawnKinds[static_cast<size_t>(Random::Int(static_cast<int>(m_spawnKinds.size())))];
            if (Battle* companion = CreatureCreation::Create(kind, m_dwarf->GetOccupiedCell()))
                companion->GetTransform()->SetParent(hero);
        }
        --m_burst;
    }

    // In the action state the rest of the burst is kept, so a hero that returns to the attack is
    // sent straight back to summoning. Reaching this while attacking also clears a count that
    // summons made while standing drove below zero.
    if (m_dwarf->GetState() == Worker::kStateAttacking)
        m_burst = 0;
}
