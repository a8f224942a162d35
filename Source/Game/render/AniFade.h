// A tween of the target's colour alpha, linear from a start value to an end value; it sets the
// target's colour override, so that the target is drawn in its own colour.
#pragma once

#include "Source/Game/render/AnimationInterface.h"

class AniFade : public AnimationInterface<float>
{
public:
    AniFade(float from, float to, float duration) : AnimationInterface<float>(from, to, duration) {}

    // One update of 0 seconds: the target takes the start alpha at once.
    void Start() override;
    // Advances and replaces the target's alpha by the eased value cut to a whole number.
    void Update(float dt) override;
};
