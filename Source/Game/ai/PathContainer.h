// A creature's current path: the cells from its start to its goal.
// Stand-in: the list of cells and its goal; the progress along it and the smoothing come with the
// path search.
#pragma once

#include "core/Vec2.h"

#include <vector>

class PathContainer
{
public:
    const std::vector<vec2i>& GetPoints() const { return m_points; }
    void SetPoints(std::vector<vec2i> points) { m_points = std::move(points); }
    void Clear() { m_points.clear(); }
    // The last cell of the path; (0, 0) for an empty path.
    vec2i GetGoal() const { return m_points.empty() ? vec2i(0, 0) : m_points.back(); }
    // The first cell of the path; (0, 0) for an empty path.
    vec2i GetStart() const { return m_points.empty() ? vec2i(0, 0) : m_points.front(); }

private:
    std::vector<vec2i> m_points;
};
