// The rock climbing of the climbing species.
#include "Source/Game/creatures/RockClimber.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PathPoint.h"

#include <cstring>
#include <vector>

// Numbers the climbing animations and reads the creature's path to tell whether its next steps
// follow a wall. Both path tests collect the run of points sharing one column, ask for blocked
// cells beside it and hand back its last cell. They change nothing on the creature; only
// RegisterAnimations does, by growing its list. A name's place in this array is its offset from
// the base index, so the order matters.
const char* const RockClimber::kNames[kNameCount] = {
    "rock_climb",     "rock_climb1",     "rock_climb_down",     "rock_climb_down1",
    "rock_climb_end", "rock_climb_end1", "rock_climb_down_end", "rock_climb_down_end1",
    "bclimb_up",      "bclimb_up1",      "bclimb_down",         "bclimb_down1",
};

void RockClimber::RegisterAnimations(const TiXmlElement* definition)
{
    if (!definition || !m_creature)
        return;
    std::vector<Ref<IAnimation>>& animations = m_creature->GetAnimations();
    const size_t size = static_cast<size_t>(m_base + kNameCount);
    // Only ever grows the list: with a base of 20 it gets at least 32 entries, so each index from
    // IndexOf has a slot. New slots hold empty references.
    if (animations.size() < size)
        animations.resize(size);
}

int32_t RockClimber::IndexOf(const char* name) const
{
    for (int32_t i = 0; i < kNameCount; ++i)
        if (name && std::strcmp(name, kNames[i]) == 0)
            return m_base + i;
    return -1;
}

bool RockClimber::IsBlocked(const vec2i& cell) const
{
    return m_creature->IsCellBlocked(cell.x, cell.y, false, m_creature->GetCell());
}

bool RockClimber::NeedsNoClimb(const vec2i* cells, size_t count) const
{
    // An empty run has to be ruled out here, as the loop below would pass it untested and so
    // refuse the climb.
    if (!m_standTest || count == 0)
        return false;
    for (size_t i = 0; i < count; ++i)
        if (!m_creature->IsLadderAt(cells[i].x, cells[i].y) &&
            !m_creature->CanEnterCell(cells[i].x, cells[i].y, false, false))
            return false;
    return true;
}

bool RockClimber::CanClimbUp(int32_t direction, vec2i& out) const
{
    if (!m_creature)
        return false;
    const vec2i own = m_creature->GetCell();
    out = own;
    // The path index is the point the creature walks to next (as for the mobs' column tests):
    // the run starts there, so that the step it is about to take up the wall is in the run.
    const PathContainer* path = m_creature->GetPath();
    const int32_t index = m_creature->GetPathIndex();
    if (!path->GetPointAt(index) || !IsBlocked(vec2i(own.x + direction, own.y)))
        return false;
    std::vector<vec2i> run;
    int32_t i = index;
    for (const PathPoint* point = path->GetPointAt(i);
         point && point->x == own.x && !m_creature->IsLadderAt(point->x, point->y); point = path->GetPointAt(++i))
        run.push_back(point->Cell());
    if (!run.empty())
        out = run.back();
    // The run's last cell is exempt, because the creature steps off sideways there: for rows 5, 4
    // and 3 only 5 and 4 need the wall.
    for (size_t k = 0; k + 1 < run.size(); ++k)
        if (!IsBlocked(vec2i(run[k].x + direction, run[k].y)))
            return false;
    if (NeedsNoClimb(run.data(), run.size()))
        return false;
    // The first point after the run must lie on the climbing side: from column 10 with direction
    // -1, column 9 gives 1 and passes. A ladder point in the same column gives 0 and fails, as
    // does a path that ends inside the run.
    const PathPoint* beyond = path->GetPointAt(i);
    return beyond && (beyond->x - own.x) * direction > 0;
}

bool RockClimber::PathGoesDown(int32_t direction, vec2i& out) const
{
    if (!m_creature)
        return false;
    // The next point is the one at the path index, as in the climb up.
    const PathContainer* path = m_creature->GetPath();
    const int32_t index = m_creature->GetPathIndex();
    const PathPoint* next = path->GetPointAt(index);
    if (!next)
        return false;
    out = next->Cell();
    // Rows grow downwards: the cell under the next point must be open and the one beside that cell
    // solid.
    if (IsBlocked(vec2i(next->x, next->y + 1)) || !IsBlocked(vec2i(next->x + direction, next->y + 1)))
        return false;
    const PathPoint* after = path->GetPointAt(index + 1);
    // A path that ends at the drop is accepted, with the next point left in out.
    if (!after)
        return true;
    std::vector<vec2i> run;
    int32_t i = index + 1;
    for (const PathPoint* point = after; point && point->x == after->x; point = path->GetPointAt(++i))
        run.push_back(point->Cell());
    // The run holds at least the point just tested, so back() is valid.
    out = run.back();
    for (size_t k = 0; k + 1 < run.size(); ++k)
        if (!IsBlocked(vec2i(run[k].x + direction, run[k].y)))
            return false;
    return !NeedsNoClimb(run.data(), run.size());
}
