// A tween of the target's scale, linear from a start value to an end value; the camera's zoom
// moves with it.
#pragma once

#include "Source/Game/render/AnimationInterface.h"

class AniScale : public AnimationInterface<float>
{
public:
    AniScale(float from, float to, float duration) : AnimationInterface<float>(from, to, duration) {}

    // Puts the target at the start value.
    void Start() override;
    // Advances and sets the target's scale to the eased value.
    void Update(float dt) override;
};
