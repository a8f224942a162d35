// A tween that moves its container's position offset from one point to another with a sine-out
// ease; the camera's glide.
// Stand-in of the tween family: the move with its start rule (from equal to to takes the
// container's position as from) and the ease sin(t * pi / 2).
#pragma once

#include "Source/Game/render/AnimationBase.h"
#include "Source/Game/render/AnimationContainer.h"
#include "core/Vec2.h"

#include <cmath>
#include <numbers>

class AniSineOutMove : public AnimationInterface<vec2f>
{
public:
    AniSineOutMove(const vec2f& from, const vec2f& to, float duration) : AnimationInterface<vec2f>(from, to, duration) {}

    void Start() override
    {
        if (!m_target)
            return;
        if (m_from != m_to)
            m_target->SetPosition(m_from);
        else
            m_from = m_target->GetPosition();
    }
    void Update(float dt) override
    {
        Advance(dt);
        if (m_target)
            m_target->SetPosition(m_current);
    }
    float Ease(float t) const override { return std::sin(t * std::numbers::pi_v<float> / 2.0f); }
};
