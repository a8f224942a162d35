// A tween of the target's position offset, linear from a start point to an end point.
#pragma once

#include "Source/Game/render/AnimationInterface.h"
#include "core/Vec2.h"

class AniMove : public AnimationInterface<vec2f>
{
public:
    // A start equal to the end means "from wherever the target is when the tween starts".
    AniMove(const vec2f& from, const vec2f& to, float duration) : AnimationInterface<vec2f>(from, to, duration) {}

    // Puts the target at the start point, or takes the target's position as the start point.
    void Start() override;
    // Advances and sets the target's position to the eased point.
    void Update(float dt) override;
};
