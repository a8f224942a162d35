// A move tween that slows down towards its end (sine-out ease); the camera's scroll glides with
// it.
#pragma once

#include "Source/Game/render/AniMove.h"

class AniSineOutMove : public AniMove
{
public:
    AniSineOutMove(const vec2f& from, const vec2f& to, float duration) : AniMove(from, to, duration) {}

    // sin(t x pi / 2).
    float Ease(float t) const override;
};
