// The shake of a block cell.
#include "Source/Game/world/BAEQuake.h"

#include "core/Random.h"

#include <cmath>
#include <numbers>

namespace
{
// Swings the offset as a sine along a direction drawn at the start of each swing, while the
// remaining time runs down.
float QuakeSin(float degrees) { return std::sin(degrees * std::numbers::pi_v<float> / 180.0f); }
} // namespace

BAEQuake::BAEQuake(uint8_t kind) : BlocksAniEffect(kind) { m_remaining = kDuration; }

void BAEQuake::Update(float dt)
{
    m_remaining -= dt;
    if (m_phase == 0.0f || m_phase >= 360.0f)
    {
        m_phase = 0.0f;
        const float angle = Random::Float() * 360.0f;
        // The sine of 90 degrees minus the angle is its cosine, so the direction has length 1.
        m_direction = vec2f(QuakeSin(angle), QuakeSin(90.0f - angle));
    }
    m_phase += dt * kDegreesPerSecond;
    const float s = QuakeSin(m_phase) * m_amplitude;
    m_offset = vec2f(m_direction.x * s, m_direction.y * s);
}
