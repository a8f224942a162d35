// The priest hero: shields and protections.
#include "Source/Game/dwarves/HeroPriestBehaviour.h"

#include "Source/Game/dwarves/HeroAbilitySupport.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"

#include <cmath>

// Gives out two effects on separate cooldowns: a shield wave that Update sends while the hero
// attacks, and a protection that answers the global attack event. Awake loads both templates and
// registers the listener, which leads through OnDwarfHit to Protect. The protection timer is wound
// up in Protect but runs down in Update.
REGISTER_GAME_BEHAVIOUR(HeroPriestBehaviour)

HeroPriestBehaviour::HeroPriestBehaviour() = default;

// The listener holds a plain pointer to this object, so it must not outlive it.
HeroPriestBehaviour::~HeroPriestBehaviour() { RemoveGlobalEventListeners(this); }

void HeroPriestBehaviour::Awake()
{
    m_shieldCooldown = heroes::ParamFloat(*this, "shield_cooldown", 0.0f);
    m_shieldRadius = heroes::ParamFloat(*this, "shield_radius", 0.0f);
    m_protectionCooldown = heroes::ParamFloat(*this, "protection_cooldown", 0.0f);
    m_protectionRadius = heroes::ParamFloat(*this, "protection_radius", 0.0f);
    m_protectionHpRatio = heroes::ParamFloat(*this, "protection_hp_ratio", 0.0f);
    m_shield = heroes::LoadTemplate(*this, "shield");
    m_protection = heroes::LoadTemplate(*this, "protection");
    // Removing first keeps a repeated Awake from leaving two listeners registered.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(
        HashString("Worker_OnAttack"),
        GlobalEventListener{new Container<HeroPriestBehaviour, void(Worker*)>(this, &HeroPriestBehaviour::OnDwarfHit),
                            this});
}

void HeroPriestBehaviour::Start() { m_dwarf = heroes::FindWorkerInParents(GetOwner()); }

void HeroPriestBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    m_shieldTimer -= dt;
    // The cooldown starts only when BuffWave returns true; otherwise the next update tries again.
    if (m_dwarf && m_dwarf->GetState() == Worker::kStateAttacking && m_shieldTimer <= 0.0f && m_shield)
        if (heroes::BuffWave(m_dwarf->GetExactPosition(), m_shieldRadius, m_shield.get()))
            m_shieldTimer = m_shieldCooldown;
    m_protectionTimer -= dt;
}

void HeroPriestBehaviour::OnDestroy() { RemoveGlobalEventListeners(this); }

void HeroPriestBehaviour::OnDwarfHit(Worker* dwarf)
{
    if (dwarf)
        Protect(*dwarf);
}

void HeroPriestBehaviour::Protect(Worker& dwarf)
{
    if (m_protectionTimer > 0.0f || !m_dwarf)
        return;
    const float maximum = dwarf.GetMaxHealth();
    // The first test also keeps the division from dividing by zero. With a ratio of 0.3, a dwarf
    // at 50 of 200 health (0.25) goes on and one at 80 (0.4) does not.
    if (maximum <= 0.0f || dwarf.GetHealth() / maximum > m_protectionHpRatio)
        return;
    // The distance is a straight line in cells: 3 across and 4 down make 5.
    const float dx = static_cast<float>(dwarf.GetOccupiedCell().x - m_dwarf->GetOccupiedCell().x);
    const float dy = static_cast<float>(dwarf.GetOccupiedCell().y - m_dwarf->GetOccupiedCell().y);
    if (std::sqrt(dx * dx + dy * dy) > m_protectionRadius)
        return;
    m_protectionTimer = m_protectionCooldown;
    if (m_protection)
        m_protection->Instantiate(&dwarf);
}
