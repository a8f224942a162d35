// The flying workers' short flights: a search without a goal that stays within the flight
// distance of the flyer, inside the area circle around its centre and off lava, drawn toward a
// heading, ending at the visited node of the smallest non-zero total.
#pragma once

#include "Source/Game/ai/PathMaker.h"
#include "core/Vec2.h"

class AI;

class PathFlyFree : public PathMaker
{
public:
    // firstValue is kept as the strategy was always made with it; nothing reads it.
    PathFlyFree(AI* owner, PathContainer* container, int32_t firstValue, int32_t flightDistance, const vec2i& centre,
                int32_t areaRadius, float heading);

    // The parent's cost plus 1, plus 1 more for a diagonal step.
    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
    // flight distance^2 - |e|^2 + 2 |heading - a|, e the offset from the flyer's cell and a its
    // angle to the right in degrees (negative upward, 0 for no offset).
    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    // The base test, the area circle (no limit with centre (0, 0)), no lava and the flight
    // distance from the flyer.
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;
    PathPoint* GetPartialTarget() override { return FindLowestF(); }

    int32_t GetFlightDistance() const { return m_flightDistance; }
    const vec2i& GetCentre() const { return m_centre; }
    int32_t GetAreaRadius() const { return m_areaRadius; }
    float GetHeading() const { return m_heading; }

private:
    AI* m_flyer = nullptr;
    int32_t m_firstValue = 0;
    int32_t m_flightDistance = 0;
    vec2i m_centre;
    int32_t m_areaRadius = 0;
    float m_heading = 0.0f;
};
