// The last ways the dwarf's frame gets a dwarf out of the way: an idle dwarf standing in the
// cabin of a funicular that nobody rides steps out of it, a dwarf hanging on a wall or a ladder
// with none of its searches running looks for a way out of its cell, and a dwarf in the open
// runs from a tornado coming near.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathEscapeFromCell.h"
#include "Source/Game/ai/PathWorkerEscapeFromTornado.h"
#include "Source/Game/buildings/ElevatorFunicularEntity.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/world/GridGeometry.h"

#include <cmath>

namespace
{
// An idle dwarf leaves a cabin once it has stood there this long.
constexpr float kCabinIdleTime = 0.5f;
// A tornado is fled from within this many of its radii, sideways; the flight's search runs at
// most this long.
constexpr float kTornadoFleeRadii = 5.0f;
constexpr float kTornadoSearchSeconds = 5.0f;
} // namespace

// Whether one of the dwarf's searches still runs: a request of its own, or on the way to a
// job a search of the job's planner.
bool Worker::HasRunningPathSearch() const
{
    if (!AllDone())
        return true;
    // The job's searches run (stepped by the job start) only while the dwarf walks to its job.
    if (GetActivity() != kActivityWalkToJob)
        return false;
    const PathMan* planner = m_record.assignment && m_record.assignment->planner ? m_record.assignment->planner.Get()
                                                                                 : m_record.pathPlanner.Get();
    for (size_t i = 0; planner && i < planner->Count(); ++i)
        if (!planner->At(i)->done)
            return true;
    return false;
}

// Getting out of the way, last cases: an idle dwarf in the cabin of a
// funicular nobody rides steps out of its cell; a hanging dwarf (state 10) with no search
// running asks for a way out of its cell (OnRetryPathFound ends it).
void Worker::UpdateCabinAndEscape()
{
    const vec2i at = GetOccupiedCell();
    const int32_t state = GetState();
    if (state == kStateStanding && m_frame.stateTime > kCabinIdleTime)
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

// A dwarf in the open near an active tornado drops its job and runs from it: activity 21,
// state 31 and an escape search whose end OnEscapePathFound takes.
void Worker::UpdateTornadoEscape()
{
    if (AIManager::Instance()->IsSiegeMode() || GetActivity() == kActivityFleeing)
        return;
    const vec2i at = GetOccupiedCell();
    const TornadoEntity* tornado = FindNearestTornado(at);
    if (!tornado || !tornado->IsActive() || tornado->GetCellPos().y < at.y)
        return;
    const float across = std::fabs(GetExactPosition().x - tornado->GetTransform()->GetPosition().x);
    if (across >= kTornadoFleeRadii * tornado->size || IsUnderRoof(GetMoveWorld(), CellPos{at.x, at.y}))
        return;
    AbortTask();
    AddWish(GetNeedWish("scared"), 0, false, -1);
    SetActivity(kActivityFleeing);
    SetState(kStateWaitingForPath);
    CancelRequests();
    Ref<PathMaker> maker(new PathWorkerEscapeFromTornado(this, new PathContainer(), kTornadoSearchSeconds));
    // No target; goal kind 1: the search never finds a goal and ends where it drew furthest away.
    PathInstance* request = AddRequest(maker.Get(), at, vec2i(0, 0), PathContainer::kOnGoal);
    if (!request)
        return;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) { OnEscapePathFound(found, search); };
}
