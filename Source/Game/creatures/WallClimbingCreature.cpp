// The animations and climb searches of a creature that climbs walls.
#include "Source/Game/creatures/WallClimbingCreature.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/render/IAnimation.h"

#include <tinyxml.h>

#include <cstring>

// Reads a climber's animations into its list and looks along its path for a wall to climb.
// LoadParams works on the slots from m_base on, so base 10 uses slots 10 to 21 and needs a list of
// at least 22. The two searches change nothing in the owner: they combine its current path index
// with its cell queries. Both write out while they walk the column and may still return false
// afterwards, so out counts only when the result is true.
void WallClimbingCreature::LoadParams(const TiXmlElement* definition)
{
    if (!m_climber || m_base < 0)
        return;
    std::vector<Ref<IAnimation>>& animations = m_climber->GetAnimations();
    const auto end = static_cast<size_t>(m_base + kAnimationCount);
    // The list only grows, because the owner may already hold more animations than the climbing
    // ones.
    if (animations.size() < end)
        animations.resize(end);
    const TiXmlElement* list = definition ? definition->FirstChildElement("animations") : nullptr;
    if (!list)
        return;
    for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
    {
        const char* name = ani->Attribute("name");
        const char* value = ani->Attribute("ani");
        if (!name || !value)
            continue;
        for (int32_t i = 0; i < kAnimationCount; ++i)
        {
            const auto slot = static_cast<size_t>(m_base + i);
            // A filled slot is kept, so the first entry that made an animation for a name wins
            // over later ones.
            if (std::strcmp(name, kAnimationNames[i]) == 0 && !animations[slot])
                animations[slot] = m_climber->MakeListedAnimation(value);
        }
    }
}

namespace
{
int32_t SideOf(int32_t direction) { return direction == WallClimbingCreature::kLeft ? -1 : 1; }
} // namespace

bool WallClimbingCreature::FindClimbUp(int32_t direction, vec2i& out) const
{
    const PathContainer* path = m_climber ? m_climber->GetPath() : nullptr;
    const int32_t index = m_climber ? m_climber->GetPathIndex() : -1;
    if (!path || index < 0)
        return false;
    const auto& points = path->GetPoints();
    const int32_t column = m_climber->GetCell().x;
    const int32_t side = SideOf(direction);
    size_t i = static_cast<size_t>(index);
    bool any = false;
    bool allStand = true;
    for (; i < points.size(); ++i)
    {
        const PathPoint* point = points[i].Get();
        if (!point || point->x != column || (point->moveFlags & PathPoint::kThroughPortal) != 0)
            break;
        // A single gap in the wall refuses the whole climb, unlike in FindClimbDown, where a gap
        // only ends the run.
        if (!m_climber->IsCellBlocked(column + side, point->y, false, point->Cell()))
            return false;
        if (!m_climber->CanEnterCell(point->x, point->y, false, false) && !m_climber->IsLadderAt(point->x, point->y))
            allStand = false;
        out = point->Cell();
        any = true;
    }
    // The run has to end at a further point, so a path that stops inside the column gives no
    // climb.
    if (!any || (m_flag != 0 && allStand) || i >= points.size() || !points[i])
        return false;
    // For column 5 and kLeft the side is -1, so a next point at x 4 gives (4 - 5) * -1 = 1 and
    // passes. A run ended by a portal step in the same column gives 0 and fails.
    return (points[i]->x - column) * side > 0;
}

bool WallClimbingCreature::FindClimbDown(int32_t direction, vec2i& out) const
{
    const PathContainer* path = m_climber ? m_climber->GetPath() : nullptr;
    const int32_t index = m_climber ? m_climber->GetPathIndex() : -1;
    if (!path || index < 0)
        return false;
    const auto& points = path->GetPoints();
    const auto next = static_cast<size_t>(index) + 1;
    // Two more points are needed: the next one, where the descent begins, and the one after it,
    // which sets the column.
    if (next + 1 >= points.size() || !points[next] || !points[next + 1])
        return false;
    const vec2i at = points[next]->Cell();
    const int32_t side = SideOf(direction);
    if (m_climber->IsCellBlocked(at.x, at.y + 1, false, at) ||
        !m_climber->IsCellBlocked(at.x + side, at.y + 1, false, at))
        return false;
    const int32_t column = points[next + 1]->x;
    bool any = false;
    bool allStand = true;
    for (size_t i = next + 1; i < points.size(); ++i)
    {
        const PathPoint* point = points[i].Get();
        if (!point || point->x != column)
            break;
        if (!m_climber->IsCellBlocked(column + side, point->y, false, point->Cell()))
            break;
        if (!m_climber->CanEnterCell(point->x, point->y, false, false) && !m_climber->IsLadderAt(point->x, point->y))
            allStand = false;
        out = point->Cell();
        any = true;
    }
    return any && !(m_flag != 0 && allStand);
}
