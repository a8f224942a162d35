// A tween of the target's angle, linear from a start value to an end value in degrees.
#pragma once

#include "Source/Game/render/AnimationInterface.h"

class AniRotate : public AnimationInterface<float>
{
public:
    // A start equal to the end means "from the angle the target has when the tween starts".
    AniRotate(float from, float to, float duration) : AnimationInterface<float>(from, to, duration) {}

    // Puts the target at the start angle, or takes the target's angle as the start.
    void Start() override;
    // Advances and sets the target's angle to the eased value.
    void Update(float dt) override;
};
