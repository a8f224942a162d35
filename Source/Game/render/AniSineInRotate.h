// A turn of the target from the angle it has when the tween starts to an end angle (degrees),
// slow at first: the sine-in easing 1 - cos(t * pi / 2).
#pragma once

#include "Source/Game/render/AniRotate.h"

#include <cmath>

class AniSineInRotate : public AniRotate
{
public:
    AniSineInRotate(float to, float duration) : AniRotate(to, to, duration) {}

    float Ease(float t) const override { return 1.0f - std::cos(t * 1.5707964f); }
};
