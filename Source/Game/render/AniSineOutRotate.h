// A float tween driven as a turn from a start to an end value, fast at first: the sine-out
// easing sin(t * pi / 2). Without a target it only counts (the end-of-match numbers read it).
#pragma once

#include "Source/Game/render/AniRotate.h"

#include <cmath>

class AniSineOutRotate : public AniRotate
{
public:
    AniSineOutRotate(float from, float to, float duration) : AniRotate(from, to, duration) {}

    float Ease(float t) const override { return std::sin(t * 1.5707964f); }
    // Advances without a target: the value is GetCurrent.
    void Step(float dt) { Update(dt); }
};
