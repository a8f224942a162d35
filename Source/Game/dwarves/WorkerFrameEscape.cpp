// The last two ways the dwarf's frame gets a dwarf out of the way: an idle dwarf standing in the
// cabin of a funicular that nobody rides steps out of it, and a dwarf hanging on a wall or a
// ladder with none of its searches running looks for a way out of its cell.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathEscapeFromCell.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"

namespace
{
// An idle dwarf leaves a cabin once it has stood there this long.
constexpr float kCabinIdleTime = 0.5f;
} // namespace

bool Worker::HasRunningPathSearch() const
{
    if (!AllDone())
        return true;
    // The job's searches run (stepped by the job start) only while the dwarf walks to its job.
    if (GetActivity() != kActivityWalkToJob)
        return false;
    const PathMan* planner = m_assignment && m_assignment->planner ? m_assignment->planner.Get() : m_pathPlanner.Get();
    for (size_t i = 0; planner && i < planner->Count(); ++i)
        if (!planner->At(i)->done)
            return true;
    return false;
}

void Worker::UpdateCabinAndEscape()
{
    const vec2i at = GetOccupiedCell();
    const int32_t state = GetState();
    if (state == kStateStanding && m_stateTime > kCabinIdleTime)
    {
        // A cabin left standing with a dwarf in it would carry nobody else.
        if (const ElevatorFunicularEntity* elevator = ElevatorFunicularEntity::FindAt(at);
            elevator && elevator->GetRiders() == 0 && elevator->IsCabinCell(at))
            StepOutOfCell();
        return;
    }
    // Hanging with nothing searched any more: a way out of the cell. While that search runs the
    // dwarf's requests are not all done, so it is asked for once until it has ended.
    if (state != kStateHanging || HasRunningPathSearch())
        return;
    Ref<PathMaker> maker(new PathEscapeFromCell(this, new PathContainer(), nullptr));
    // No target cell; goal kind 1 (reach the goal): the search's own goal test picks the cell.
    PathInstance* request =
        AddRequest(maker.Get(), at, vec2i(0, 0), PathContainer::kOnGoal | PathContainer::kBesideGoal);
    if (!request)
        return;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnRetryPathFound(found, search); };
}
