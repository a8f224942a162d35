// The fade-in tween.
#include "Source/Game/render/AniFadeIn.h"

#include "Source/Game/render/AnimationContainer.h"

// Reads the target's alpha before AniFade::Start writes the start value back, so the fade begins
// without a jump.
void AniFadeIn::Start()
{
    if (AnimationContainer* target = GetTarget())
        m_from = static_cast<float>(target->GetColor()->a);
    AniFade::Start();
}
