// The spiral tween of the collect spell's icons.
#include "Source/Game/combat/AniSpiral.h"

#include "Source/Game/render/AnimationContainer.h"

#include <algorithm>

namespace
{
// Winds a target into a centre point: Start turns its position into an angle and a radius, and
// Update turns the changed pair back into a position.
constexpr float kDegreesPerRadian = 57.29578f;
}

void AniSpiral::Start()
{
    const AnimationContainer* target = GetTarget();
    if (!target)
        return;
    const vec2f p = target->GetPosition();
    const float dx = p.x - m_centre.x;
    const float dy = p.y - m_centre.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float sign = dx < 0.0f ? 1.0f : -1.0f;
    // The clamp keeps rounding from pushing acos out of its domain; a target directly left of the
    // centre gets +90, one directly right -90.
    m_startAngle = d > 0.0f ? std::acos(std::clamp(dy / d, -1.0f, 1.0f)) * kDegreesPerRadian * sign : 0.0f;
    m_endAngle = m_startAngle + m_turn;
    m_angle = m_startAngle;
    m_startRadius = d;
}

void AniSpiral::Update(float dt)
{
    if (!IsFinished())
        m_elapsed = std::min(m_elapsed + dt, m_duration);
    const float t = m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
    m_angle = m_startAngle + (m_endAngle - m_startAngle) * Ease(t);
    // The radius follows plain time, not the eased one, so the target arrives exactly at the end.
    const float radius = m_startRadius * (1.0f - t);
    const float radians = m_angle / kDegreesPerRadian;
    if (AnimationContainer* target = GetTarget())
        target->SetPosition(vec2f(m_centre.x - std::sin(radians) * radius, m_centre.y + std::cos(radians) * radius));
}
