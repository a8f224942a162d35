// The burning task of a light that went out.
#include "Source/Game/ai/BurnLightTask.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/CharTask.h"
#include "Source/Game/ai/ITaskWorker.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"

namespace
{
// The light is flooded when water fills the third or the fourth fifth of its cell.
constexpr int32_t kFloodFifthLow = 2;
constexpr int32_t kFloodFifthHigh = 3;
} // namespace

BurnLightTask::BurnLightTask(const vec2i& lightCell) : cell(lightCell) { ComputeUnit(); }

// Derives the unit from the cell, flipping y because units count up from the bottom. With a height
// of 100, cell y 97 gives (100 - 97 - 1) * 5 = 10, and Update then looks for water in units 12 and
// 13. It must run again whenever the cell changes, as Load does.
void BurnLightTask::ComputeUnit()
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    const int32_t height = world ? world->GetHeight() : 0;
    // The lowest unit of the cell, counted in fifths from the grid's bottom.
    unit = vec2i(cell.x, (height - cell.y - 1) * 5);
}

// Keeps at most one burn job issued for the cell. Water withdraws the job; on a dry cell without
// one, a timed search looks for a worker near enough; an issued job is checked for still being in
// the manager's list. The job flag is what carries this from one update to the next.
void BurnLightTask::Update(float dt)
{
    if (m_finished)
        return;
    World* world = CurrentWorld;
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!cells)
        return;
    const bool flooded = Water::HasWaterUnit(*world, unit.x, unit.y + kFloodFifthLow, false) ||
                         Water::HasWaterUnit(*world, unit.x, unit.y + kFloodFifthHigh, false);
    AIManager* jobs = AIManager::InstanceIfExists();
    const CellPos at{cell.x, cell.y};
    if (flooded)
    {
        if (jobIssued)
        {
            if (jobs)
                jobs->CancelTasksAt(at, CharTask::kBurnLight);
            jobIssued = 0;
        }
    }
    else if (!jobIssued)
    {
        // The timer runs down only while the cell is dry and no job is issued. It is refilled
        // before the search, so a search that finds nobody also waits a full interval before the
        // next.
        if (checkTimer <= 0.0f)
        {
            checkTimer = kSearchInterval;
            if (jobs)
                for (const ITaskWorker* worker : jobs->GetTaskWorkers())
                {
                    const AI* creature = worker->TaskCreature();
                    if (!creature)
                        continue;
                    const vec2i& own = creature->GetTransform()->GetCell();
                    // Widened before subtracting so that the difference cannot overflow. Squared
                    // distances spare the root: offsets of 3 and 4 give 25, compared with the
                    // squared reach.
                    const int64_t dx = static_cast<int64_t>(own.x) - cell.x;
                    const int64_t dy = static_cast<int64_t>(own.y) - cell.y;
                    if (dx * dx + dy * dy <= kReachSquared)
                    {
                        // One worker within reach is enough; the job is posted for the cell, not
                        // handed to that worker. The return leaves the finish test below to the
                        // next update.
                        jobs->AddBurnLightTask(at);
                        jobIssued = 1;
                        return;
                    }
                }
        }
        else
            checkTimer -= dt;
    }
    else if (!jobs || !jobs->FindTask(at, CharTask::kBurnLight))
        jobIssued = 0;
    // Reached on flooded cells too: once the cell no longer carries the light-off flag the task is
    // over, and later updates return at once.
    if ((cells->GetCellFlags(cell.x, cell.y) & kLightOffFlag) == 0)
        m_finished = 1;
}

bool BurnLightTask::IsSameAs(const ITask& other) const
{
    // Another kind of task casts to null and so differs; of two burn tasks only the cells count,
    // not their progress.
    const auto* burn = dynamic_cast<const BurnLightTask*>(&other);
    return burn && burn->cell == cell;
}

bool BurnLightTask::Save(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, cell.x);
    // The write stands before "&& ok" so that it is still carried out after an earlier one failed;
    // the result only remembers the failure.
    ok = FileUtils::WriteInt(stream, cell.y) && ok;
    ok = FileUtils::WriteRaw8(stream, jobIssued) && ok;
    return FileUtils::WriteRaw8(stream, m_finished) && ok;
}

bool BurnLightTask::Load(IByteStream& stream)
{
    if (!FileUtils::ReadInt(stream, cell.x) || !FileUtils::ReadInt(stream, cell.y) ||
        !FileUtils::ReadRaw8(stream, jobIssued))
        return false;
    // The finished byte may be missing at the very end of a list: the task then goes on.
    uint8_t finished = 0;
    if (FileUtils::ReadRaw8(stream, finished))
        m_finished = finished;
    // The unit is not in the record, so it is derived from the cell just read.
    ComputeUnit();
    return true;
}

bool BurnLightTask::IsUsable() const
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // Also false without a world, since there is then no grid to hold the cell.
    return world && world->IsInside(cell.x, cell.y);
}
