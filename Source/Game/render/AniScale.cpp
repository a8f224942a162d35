// The scale tween.
#include "Source/Game/render/AniScale.h"

#include "Source/Game/render/AnimationContainer.h"

// Applies the start scale at once and the eased scale on every update; without a target only the
// time advances.
void AniScale::Start()
{
    if (AnimationContainer* target = GetTarget())
        target->SetScale(m_from);
}

void AniScale::Update(float dt)
{
    Advance(dt);
    if (AnimationContainer* target = GetTarget())
        target->SetScale(m_current);
}
