// The idle dwarf's errand to a table.
#include "Source/Game/dwarves/TakeToTableBehaviour.h"

#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Tarnex/portable/Portable.h"

REGISTER_GAME_BEHAVIOUR(TakeToTableBehaviour)

void TakeToTableBehaviour::Awake()
{
    const String& text = GetParam(HashString("cooldown"));
    m_cooldown = text.empty() ? 0.0f : EngStrToFloat(text.c_str());
    if (m_cooldown == 0.0f || !(m_cooldown == m_cooldown))
        m_cooldown = kDefaultCooldown;
    m_timer = m_cooldown;
    // Dwarves are game objects, never behaviours, so the owner is the only place to look.
    m_dwarf = dynamic_cast<Worker*>(GetOwner());
}

void TakeToTableBehaviour::Update(float dt)
{
    m_timer -= dt;
    if (!m_dwarf || m_dwarf->GetState() != AI::kStateStanding || !(m_dwarf->GetStandingTime() > kIdleSeconds) ||
        m_timer > 0.0f)
        return;
    m_timer = m_cooldown;
    if (const VoduvResource* resource = VoduvResource::FindByName(HashString(GetParam(HashString("resource")))))
        m_dwarf->TakeTableTask(resource->index);
}
