// The fade tween.
#include "Source/Game/render/AniFade.h"

#include "Source/Game/render/AnimationContainer.h"

// Copies the target's colour, replaces only its alpha with the tween's value and sets it back, so
// red, green and blue survive the fade.
void AniFade::Start() { Update(0.0f); }

void AniFade::Update(float dt)
{
    Advance(dt);
    AnimationContainer* target = GetTarget();
    if (!target)
        return;
    target->SetColorOverride(true);
    Color4i colour = *target->GetColor();
    colour.a = static_cast<int32_t>(m_current);
    target->SetColor(colour);
}
