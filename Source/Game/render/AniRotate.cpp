// The rotation tween.
#include "Source/Game/render/AniRotate.h"

#include "Source/Game/render/AnimationContainer.h"

// Drives the target's angle; with equal ends, say 90 and 90, a target standing at 30 turns from 30
// to 90 without a first jump.
void AniRotate::Start()
{
    AnimationContainer* target = GetTarget();
    if (!target)
        return;
    if (m_from != m_to)
        target->SetAngle(m_from);
    else
        m_from = target->GetAngle();
}

void AniRotate::Update(float dt)
{
    Advance(dt);
    if (AnimationContainer* target = GetTarget())
        target->SetAngle(m_current);
}
