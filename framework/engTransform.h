// Position, angle (degrees, kept in [0, 360) by SetAngle) and scale of an object, with its matrix
// rebuilt only when asked for after a change.
#pragma once

#include "core/Vec2.h"
#include "framework/engMatrix.h"

#include <cstdint>

class engTransform
{
public:
    engTransform() = default;
    // Lives inside its owner and is never deleted through this base, so no virtual destructor.
    ~engTransform() = default;
    engTransform(const engTransform&) = default;
    engTransform& operator=(const engTransform&) = default;
    // Stored as given: the angle is not brought into [0, 360).
    engTransform(const vec2f& position, float angle, const vec2f& scale);

    // Each setter answers false, changing nothing, when the value equals the stored one.
    virtual bool SetPosition(const vec2f& position);
    // The angle is brought into [0, 360) first.
    virtual bool SetAngle(float degrees);
    // Refused (false) unless both components are above 0.
    virtual bool SetScale(const vec2f& scale);
    // Raised after a change was stored.
    virtual void OnPositionChanged() {}
    virtual void OnAngleChanged() {}
    virtual void OnScaleChanged() {}

    const vec2f& GetPosition() const { return m_position; }
    float GetAngle() const { return m_angle; }
    const vec2f& GetScale() const { return m_scale; }
    const engMatrix& GetRotationMatrix() const { return m_rotation; }
    // The full matrix of scale, rotation and position.
    const engMatrix& GetMatrix() const;

protected:
    vec2f m_position{0, 0};
    float m_angle = 0;
    vec2f m_scale{1, 1};
    engMatrix m_rotation;
    mutable engMatrix m_matrix;
    mutable uint8_t m_dirty = 1;
};
