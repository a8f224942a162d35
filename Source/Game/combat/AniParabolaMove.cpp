// The parabolic move tween.
#include "Source/Game/combat/AniParabolaMove.h"

#include "Source/Game/render/AnimationContainer.h"

#include <cmath>

// Moves a target along an arc: Start settles the start point and fits curvature and vertex, and
// Update then evaluates the curve at an x that runs with the progress.
void AniParabolaMove::Start()
{
    if (AnimationContainer* target = GetTarget())
    {
        if (m_from != m_to)
            target->SetPosition(m_from);
        else
            m_from = target->GetPosition();
    }
    const float x0 = m_from.x;
    const float y0 = m_from.y;
    const float x1 = m_to.x;
    const float y1 = m_to.y;
    const float h = m_topY;
    // The ratio of the two drops from the top; r is the negative root, so that the top lies
    // between the points.
    const float ratio = (y0 - h) / (y1 - h);
    // A ratio of 0, below 0 or not finite, as when an end lies at the top's height, has no usable
    // root.
    const float r = -std::sqrt(ratio);
    m_straight = !std::isfinite(ratio) || ratio < 0.0f || !std::isfinite(r) || r == 0.0f;
    if (m_straight)
    {
        m_curvature = 0.0f;
        m_vertexX = x0;
        return;
    }
    // From (0, 10) to (30, 40) with the top at 0, r is -0.5, the vertex x 10 and the curvature
    // 0.1.
    m_vertexX = (x0 - x1 * r) / (1.0f - r);
    if (x0 == x1)
        m_curvature = 0.0f;
    else
    {
        const float dx = x0 - x1;
        m_curvature = (y0 - h) / (dx * dx) * (1.0f - r) * (1.0f - r) / (r * r);
    }
}

float AniParabolaMove::Curve(float x) const
{
    const float d = x - m_vertexX;
    return m_curvature * d * d + m_topY;
}

void AniParabolaMove::Update(float dt)
{
    Advance(dt);
    const float x = m_from.x + (m_to.x - m_from.x) * m_progress;
    const float y = m_straight ? m_from.y + (m_to.y - m_from.y) * m_progress : Curve(x);
    if (AnimationContainer* target = GetTarget())
        target->SetPosition(vec2f(x, y));
}
