// A queued draw of a slice of a skeleton: a range of its draw order, at a screen point, scaled by
// the zoom of the moment it is drawn. A skeleton that goes before its layer is drawn is skipped.
#pragma once

#include "Source/Game/render/Drawer.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>

class SpineSimplyDrawer : public Drawer
{
public:
    // last below 1: through the last slot.
    SpineSimplyDrawer(SpineAnimationEntity* skeleton, const vec2f& position, float scale, bool mirror, int32_t first,
                      int32_t last)
        : m_skeleton(skeleton), m_position(position), m_scale(scale), m_mirror(mirror), m_first(first), m_last(last)
    {
    }

    // Sets the skeleton's draw range and its scale (scale x zoom) and draws it.
    void Draw() override;

    SpineAnimationEntity* GetSkeleton() const { return m_skeleton.Get(); }
    const vec2f& GetPosition() const { return m_position; }
    float GetScale() const { return m_scale; }
    bool IsMirrored() const { return m_mirror; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }

private:
    SafeRef<SpineAnimationEntity> m_skeleton;
    vec2f m_position;
    float m_scale;
    bool m_mirror;
    int32_t m_first;
    int32_t m_last;
};
