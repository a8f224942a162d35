// Transform setters and the lazily rebuilt matrix.
#include "framework/engTransform.h"

#include <cmath>

// The rotation matrix is built from the angle exactly as given, so the two agree even for 450; the
// full matrix waits for the first GetMatrix.
engTransform::engTransform(const vec2f& position, float angle, const vec2f& scale)
    : m_position(position), m_angle(angle), m_scale(scale), m_rotation(engMatrix::Rotation(angle))
{
}

bool engTransform::SetPosition(const vec2f& position)
{
    if (position == m_position)
        return false;
    m_position = position;
    m_dirty = 1;
    OnPositionChanged();
    return true;
}

bool engTransform::SetAngle(float degrees)
{
    // fmod keeps the sign of its input: 725 gives 5, while -450 gives -90, which the next step
    // turns into 270.
    float angle = std::fmod(degrees, 360.0f);
    if (angle < 0.0f)
        angle += 360.0f;
    // A tiny negative remainder plus 360 rounds to 360 itself, which belongs to 0.
    if (angle >= 360.0f)
        angle = 0.0f;
    if (angle == m_angle)
        return false;
    m_angle = angle;
    m_dirty = 1;
    // Rebuilt before the hook runs, so an override of OnAngleChanged already reads the new
    // rotation.
    m_rotation = engMatrix::Rotation(angle);
    OnAngleChanged();
    return true;
}

bool engTransform::SetScale(const vec2f& scale)
{
    // Written as a negated test so that NaN is refused too.
    if (!(scale.x > 0.0f && scale.y > 0.0f))
        return false;
    if (scale == m_scale)
        return false;
    m_scale = scale;
    m_dirty = 1;
    OnScaleChanged();
    return true;
}

const engMatrix& engTransform::GetMatrix() const
{
    if (m_dirty)
    {
        m_dirty = 0;
        m_matrix = engMatrix::FromTransform(m_position, m_angle, m_scale);
    }
    return m_matrix;
}
