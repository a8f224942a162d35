// A position tween along a parabola: the target moves from a start point to an end point, its x
// linear in time, its y on the parabola y = a (x - v)^2 + h whose top (the smallest y, world y
// grows downward) lies at the given height h between the two points. It carries the thrown
// objects: the spells that creatures throw on an arc, the catapult's ball and the portal's parts.
#pragma once

#include "Source/Game/render/AnimationInterface.h"
#include "core/Vec2.h"

class AniParabolaMove : public AnimationInterface<vec2f>
{
public:
    // topY is the y of the parabola's top; it lies above both points (topY < from.y, topY < to.y).
    // A start equal to the end means "from wherever the target is when the tween starts".
    AniParabolaMove(const vec2f& from, const vec2f& to, float duration, float topY)
        : AnimationInterface<vec2f>(from, to, duration), m_topY(topY)
    {
    }

    // Puts the target at the start point (or takes its position as the start point) and fits the
    // parabola through both points with its top at topY.
    void Start() override;
    // Advances the time; x runs linearly from the start's to the end's, y follows the curve. After
    // the end the target stays at the end point.
    void Update(float dt) override;

    // The curve's y at x. A top that does not lie above both points leaves no parabola to fit: the
    // move then runs straight (y linear in time) instead of throwing the target to infinity.
    float Curve(float x) const;

    float GetCurvature() const { return m_curvature; }
    float GetTopY() const { return m_topY; }
    float GetVertexX() const { return m_vertexX; }
    bool IsStraight() const { return m_straight; }

private:
    float m_curvature = 0.0f;
    float m_topY = 0.0f;
    float m_vertexX = 0.0f;
    bool m_straight = false;
};
