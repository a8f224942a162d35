// The fade-out tween.
#include "Source/Game/render/AniFadeOut.h"

#include "Source/Game/render/AnimationContainer.h"

// The alpha must be read first, because AniFade::Start already writes the start value to the
// target.
void AniFadeOut::Start()
{
    if (AnimationContainer* target = GetTarget())
        m_from = static_cast<float>(target->GetColor()->a);
    AniFade::Start();
}
