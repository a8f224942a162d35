// The spread-over-frames scan of the open area around an object.
#include "Source/Game/world/AreaScanAsyncBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DebugDraw.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "core/Color3i.h"
#include "framework/engDraw.h"

#include <algorithm>
#include <chrono>
#include <cmath>

// Floods outward from the owner's cell, a budget of cells per call, into working lists that
// replace the published ones only once the queue runs dry. Awake reads the parameters, Start makes
// the first step and schedules the restarts, and Update runs due tasks before stepping, so a
// restart is stepped in the same frame. The in-progress flag joins them: the task restarts a scan
// only while it is clear, and a step does nothing unless it is set.
REGISTER_GAME_BEHAVIOUR(AreaScanAsyncBehaviour)

namespace
{
// Water above this many fifths keeps the scan out of a cell when water is skipped.
constexpr int32_t kScanWaterLimit = 2;
constexpr float kScanMarkSize = 60.0f;
constexpr int32_t kScanMarkAlpha = 50;
constexpr int32_t kScanStandableAlpha = 200;

// Empty text gives 0, which Awake turns into a default. Clamping before the cast pins a number
// beyond 32 bits to the nearest limit instead of letting it wrap.
int32_t ScanInt(const String& text)
{
    const long value = text.empty() ? 0 : EngStrToInt(text.c_str(), 10);
    return static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

float ScanFloat(const String& text) { return text.empty() ? 0.0f : EngStrToFloat(text.c_str()); }

// Seconds as whole milliseconds (truncated), held within a span the scheduler's clock can add.
std::chrono::milliseconds ScanPeriod(float seconds)
{
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    // Only NaN differs from itself. It would pass through the clamp unchanged, and converting it
    // to an integer is undefined.
    if (!(ms == ms))
        return std::chrono::milliseconds(0);
    return std::chrono::milliseconds(static_cast<int64_t>(std::clamp(ms, 0.0, 1.0e12)));
}

vec2f CellCentre(const CellPos& cell, float size)
{
    return vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f);
}
} // namespace

// Searches the cells already taken as well as those waiting, so no neighbour is queued twice. The
// search is linear, so its cost grows with the area scanned.
bool AreaScanAsyncBehaviour::CellQueue::Visited(const CellPos& cell) const
{
    return std::find(visited.begin(), visited.end(), cell) != visited.end();
}

World* AreaScanAsyncBehaviour::GetScanWorld() const
{
    const GameObject* owner = GetOwner();
    World* world = owner ? owner->GetWorld() : nullptr;
    return world ? world : CurrentWorld;
}

void AreaScanAsyncBehaviour::Awake()
{
    m_skipWater = GetParam(HashString("skip_water")) == "true" ? 1 : 0;
    m_firstTimeIterations = ScanInt(GetParam(HashString("first_time_iterations")));
    // Only 0 is replaced. A negative budget is kept, and ScanStep still takes one cell a call with
    // it, because it tests the budget after the cell.
    if (m_firstTimeIterations == 0)
        m_firstTimeIterations = kDefaultFirstTimeIterations;
    m_iterations = ScanInt(GetParam(HashString("iterations")));
    if (m_iterations == 0)
        m_iterations = kDefaultIterations;
    m_period = ScanFloat(GetParam(HashString("period")));
    if (m_period == 0.0f)
        m_period = kDefaultPeriod;
    m_radius = ScanInt(GetParam(HashString("radius")));
    if (m_radius == 0)
        m_radius = kDefaultRadius;
}

void AreaScanAsyncBehaviour::Start()
{
    if (!m_firstScanStarted)
    {
        RestartScan();
        ScanStep();
        // Set after the step, because ScanStep chooses the larger first budget while this flag is
        // still clear.
        m_firstScanStarted = 1;
    }
    const std::chrono::milliseconds period = ScanPeriod(m_period);
    GetScheduler().Schedule([period]() -> tsc::Duration { return period; },
                            [this](tsc::TaskContext context) {
                                // A scan that outlasts the period is left to finish; the task
                                // repeats either way and tries again a period later.
                                if (!m_scanInProgress)
                                    RestartScan();
                                context.Repeat();
                            });
}

void AreaScanAsyncBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    ScanStep();
}

void AreaScanAsyncBehaviour::RestartScan()
{
    m_queue.Clear();
    const Transform* transform = GetTransform();
    // The start cell is queued without the inside, blocked or radius tests that its neighbours
    // must pass.
    m_queue.Push(transform ? CellPos{transform->GetCell().x, transform->GetCell().y} : CellPos{});
    m_workingScanned.clear();
    m_workingStandable.clear();
    m_scanInProgress = 1;
    m_areaBox.Reset();
}

void AreaScanAsyncBehaviour::ScanStep()
{
    if (!m_scanInProgress)
        return;
    World* world = GetScanWorld();
    if (!world)
        return;
    // An open disc of radius 10 holds 317 cells: at 10 a step it takes 32 steps, while a first
    // budget of 10000 finishes it in one.
    int32_t budget = m_firstScanStarted ? m_iterations : m_firstTimeIterations;
    const float size = static_cast<float>(world->GetCellSize());
    const Transform* transform = GetTransform();
    // Read anew each step: if the owner moves during a scan, the radius is measured from its new
    // cell while the queue carries on from the old one.
    const CellPos centre = transform ? CellPos{transform->GetCell().x, transform->GetCell().y} : CellPos{};
    const float radius = static_cast<float>(m_radius);
    while (!m_queue.Empty())
    {
        const CellPos c = m_queue.Take();
        // A cell that is too wet is neither recorded nor spread from and costs no budget, but it
        // stays visited and so is not tried again in this scan.
        if (!(m_skipWater && IWorldEnvironment::Get().GetWaterLevel(*world, c) > kScanWaterLimit))
        {
            m_workingScanned.push_back(c);
            m_areaBox.Expand(CellCentre(c, size));
            if (IsStandableCell(world, c))
                m_workingStandable.push_back(c);
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    if (dx == 0 && dy == 0)
                        continue;
                    const CellPos n{c.x + dx, c.y + dy};
                    if (!world->IsInside(n) || m_queue.Visited(n) || world->IsCellBlocked(n, false, false, c))
                        continue;
                    // Held in 64 bits so that the squares cannot overflow. With radius 10, an
                    // offset of (7, 7) is about 9.9 away and is queued; (8, 7) is about 10.6 away
                    // and is not.
                    const int64_t ox = n.x - centre.x;
                    const int64_t oy = n.y - centre.y;
                    if (std::sqrt(static_cast<float>(ox * ox + oy * oy)) <= radius)
                        m_queue.Push(n);
                }
            --budget;
        }
        // Tested before the budget, so a scan whose last cell also uses up the budget is published
        // now and not a step later.
        if (m_queue.Empty())
        {
            CompleteScan(*world);
            return;
        }
        if (budget < 1)
            return;
    }
    // A scan with nothing left to process ends as it stands.
    CompleteScan(*world);
}

void AreaScanAsyncBehaviour::CompleteScan(const World& world)
{
    m_scanInProgress = 0;
    // Copied, not swapped: readers see a whole result until the next scan completes, and
    // RestartScan clears only the working lists.
    m_scannedCells = m_workingScanned;
    m_standableCells = m_workingStandable;
    GameObject* owner = GetOwner();
    if (!owner)
        return;
    owner->SetSizeFollowsTransform(false);
    const float h = static_cast<float>(world.GetCellSize() / 2);
    // The box spans cell centres, so half a cell is added on each side. With a cell size of 60,
    // the single cell (2, 3) has its centre at (150, 210) and gives (120, 180) to (180, 240). Both
    // corners are copied before the first Expand changes the box.
    const vec2f min = m_areaBox.GetMin();
    const vec2f max = m_areaBox.GetMax();
    m_areaBox.Expand(vec2f(min.x - h, min.y - h));
    m_areaBox.Expand(vec2f(max.x + h, max.y + h));
    owner->GetSizeRect() = m_areaBox;
}

void AreaScanAsyncBehaviour::DrawDebug()
{
    const GameObject* owner = GetOwner();
    const World* world = GetScanWorld();
    Frustum* frustum = Frustum::InstanceIfExists();
    if (!owner || !world || !frustum || !frustum->IsRectVisible(owner->GetSizeRect()))
        return;
    const float size = static_cast<float>(world->GetCellSize());
    const Color3i colour(163, 150, 75);
    engDraw* draw = engDraw::Instance();
    draw->SetColor(colour, kScanMarkAlpha);
    // Standable cells are left out here, otherwise their rectangles would be drawn twice, one over
    // the other.
    for (const CellPos& cell : m_scannedCells)
        if (std::find(m_standableCells.begin(), m_standableCells.end(), cell) == m_standableCells.end())
            DebugDrawRect(CellCentre(cell, size), vec2f(kScanMarkSize, kScanMarkSize), true);
    draw->SetColor(colour, kScanStandableAlpha);
    for (const CellPos& cell : m_standableCells)
        DebugDrawRect(CellCentre(cell, size), vec2f(kScanMarkSize, kScanMarkSize), true);
}
