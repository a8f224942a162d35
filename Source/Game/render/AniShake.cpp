// The shake tween.
#include "Source/Game/render/AniShake.h"

#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/SinDeg.h"
#include "core/Random.h"

// Each update moves the target along the direction drawn before it and then draws the next; once
// finished, it puts the target at (0, 0) instead.
void AniShake::NewDirection()
{
    const float r = 360.0f * Random::Float();
    // The sine of 90 - r is the cosine of r, which keeps the length at 1: r = 30 gives about (0.5,
    // 0.87).
    m_direction = vec2f(SinDeg(r), SinDeg(90.0f - r));
}

void AniShake::Start() { NewDirection(); }

void AniShake::Update(float dt)
{
    Advance(dt);
    AnimationContainer* target = GetTarget();
    if (IsFinished())
    {
        if (target)
            target->SetPosition(vec2f(0.0f, 0.0f));
        return;
    }
    m_phase += m_frequency * 360.0f * dt;
    const float s = SinDeg(m_phase) * m_amplitude;
    const vec2f offset(m_direction.x * s, m_direction.y * s);
    NewDirection();
    if (target)
        target->SetPosition(offset);
}
