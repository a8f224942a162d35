// The move tween.
#include "Source/Game/render/AniMove.h"

#include "Source/Game/render/AnimationContainer.h"

// Drives the target's position from start to end; with equal ends Start only reads the target,
// which moves no earlier than the first Update.
void AniMove::Start()
{
    AnimationContainer* target = GetTarget();
    if (!target)
        return;
    if (m_from != m_to)
        target->SetPosition(m_from);
    else
        m_from = target->GetPosition();
}

void AniMove::Update(float dt)
{
    Advance(dt);
    if (AnimationContainer* target = GetTarget())
        target->SetPosition(m_current);
}
