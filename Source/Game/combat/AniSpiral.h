// A tween that draws its target along a spiral into a centre point: the angle runs from where the
// target starts (seen from the centre) on by a given turn, eased, while the radius shrinks
// linearly to zero. AniSineInSpiral eases the angle with the sine-in 1 - cos(t * pi / 2).
#pragma once

#include "Source/Game/render/AnimationBase.h"
#include "core/Vec2.h"

#include <cmath>

class AniSpiral : public AnimationBase
{
public:
    // turn: degrees added to the start angle by the end.
    AniSpiral(const vec2f& centre, float turn, float duration) : m_centre(centre), m_turn(turn), m_duration(duration) {}

    // Takes the target's position: its distance from the centre as the start radius and its
    // direction (0 straight below the centre, 90 to the left) as the start angle.
    void Start() override;
    void Update(float dt) override;
    bool IsFinished() const override { return m_elapsed >= m_duration; }
    float GetDuration() const override { return m_duration; }

    float GetAngle() const { return m_angle; }
    float GetStartAngle() const { return m_startAngle; }
    float GetEndAngle() const { return m_endAngle; }
    float GetStartRadius() const { return m_startRadius; }

private:
    vec2f m_centre;
    float m_turn = 0.0f;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
    float m_startAngle = 0.0f;
    float m_endAngle = 0.0f;
    float m_angle = 0.0f;
    float m_startRadius = 0.0f;
};

class AniSineInSpiral : public AniSpiral
{
public:
    using AniSpiral::AniSpiral;
    float Ease(float t) const override { return 1.0f - std::cos(t * 1.5707964f); }
};
