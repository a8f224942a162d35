// The timed removal of objects.
#include "Source/Game/objects/DestroyDurationBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Tarnex/portable/Portable.h"

// Counts a time down by the frame time and destroys the owner when it runs out.
REGISTER_GAME_BEHAVIOUR(DestroyDurationBehaviour)

void DestroyDurationBehaviour::Awake()
{
    const String& text = GetParam(HashString("duration"));
    // An absent or zero duration keeps the time given to the constructor, so 0 does not mean
    // immediate removal.
    if (const float seconds = text.empty() ? 0.0f : EngStrToFloat(text.c_str()); seconds != 0.0f)
        m_remaining = seconds;
}

void DestroyDurationBehaviour::Update(float dt)
{
    m_remaining -= dt;
    if (m_remaining <= 0.0f)
        GameObject::Destroy(GetOwner());
}
