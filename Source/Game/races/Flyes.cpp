// The flies' free flights, flight cells, kill experience and record, and their class registration.
#include "Source/Game/races/Flyes.h"

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathInstance.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"
#include "core/XmlParam.h"

#include <cmath>

// A fly kind names the class as its "params/ai" (Flyes).
REGISTER_GAME_OBJECT(Flyes)

namespace
{
// The eight cells around a node, upper row first, left to right.
constexpr int32_t kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
} // namespace

// A fly made without a world or kind name is allowed: both arguments have defaults in the header.
Flyes::Flyes(const String& kindName, World* world) : Creature(kindName, world)
{
    SetTypeCode(0);
    // A fly hangs in any open cell: nothing pulls it down between its flights.
    SetGravity(false);
}

TiXmlElement* Flyes::LoadParams()
{
    // The green hearts of the monsters' health bar.
    EnergyUI::Init("gfx/characters/extra/heart_green");
    TiXmlElement* definition = Creature::LoadParams();
    m_homeRadius = XmlParam::ReadInt(definition, "params/home_center_radius", 0);
    return definition;
}

// Queues one search whose result arrives later in the callback. The fly's state is left alone
// here, so Update sees a standing fly until the search ends, and the request check keeps it from
// queuing a second one.
bool Flyes::StartFlight()
{
    if (FindRequest(this))
        return false;
    // A draw of 0 gives a heading of 180 degrees, 90 gives 90 and 270 gives -90, so the heading
    // runs from 180 down to -180.
    const float heading = 180.0f - static_cast<float>(Random::Range(0, 360));
    // The search fills a container of its own. The path the fly holds stays untouched until the
    // callback swaps the new one in.
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(
        new PathFlyFree(this, container.Get(), m_minorFlight, m_flightDistance, m_homeCentre, m_homeRadius, heading));
    PathInstance* request = AddRequest(maker.Get(), GetPositionCell(), vec2i(0, 0), PathContainer::kOnGoal);
    if (!request)
        return false;
    request->requester = this;
    request->onFinishedFn = [this](bool found, PathMaker& search) {
        (void)found;
        // The found flag is ignored on purpose of the flow: a search that fell short but left
        // points is still flown. With no points the fly keeps its earlier path and index, yet its
        // state still turns to walking.
        PathContainer* path = search.GetContainer();
        if (path && !path->GetPoints().empty())
        {
            SetPath(path);
            SetPathIndex(0);
        }
        SetState(kStateWalking);
    };
    return true;
}

void Flyes::Update(float dt)
{
    // The creature's frame runs first, so the flight logic and the steering below work on the
    // state it leaves, and the velocity set here is the last word of this frame.
    Creature::Update(dt);
    if (GetActivity() != kActivityAttack)
    {
        if (GetState() == kStateStanding && !FindRequest(this))
            StartFlight();
        else if (GetState() == kStateArrived)
            ResetToIdle(1.0f, GetActivity(), kStateStanding, false);
    }
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (world && (GetState() == kStateWalking || GetState() == kStateClimbing))
    {
        // The aim is the centre of the next cell, half a cell in from its corner: with cells 20
        // units wide, column 3 has its centre at 70.
        const vec2i next = GetTargetCell();
        const float size = static_cast<float>(world->GetCellSize());
        const vec2f centre((static_cast<float>(next.x) + 0.5f) * size, (static_cast<float>(next.y) + 0.5f) * size);
        const vec2f d(centre.x - GetPosition().x, centre.y - GetPosition().y);
        const float lengthSq = d.x * d.x + d.y * d.y;
        if (lengthSq > kReachedSq)
        {
            // The distance is above 2 units here, so the divisions cannot be by zero. An offset of
            // (30, 40) has length 50, and at speed 100 gives the velocity (60, 80).
            const float length = std::sqrt(lengthSq);
            const float speed = static_cast<float>(GetWalkSpeed());
            SetVelocity(vec2f(speed * d.x / length, speed * d.y / length));
            // Entering the path's last cell ends the flight at once, without going on to that
            // cell's centre.
            if (GetPath() && GetCell() == GetPath()->GetTargetCell())
            {
                SetVelocity(vec2f(0.0f, 0.0f));
                SetState(kStatePathBroken);
            }
        }
        else
            SetState(kStatePathBroken);
    }
    if ((IsDead() || GetState() == kStateDead) && !m_killCounted && IsKilled())
    {
        if (IColonyExperience* colony = IColonyExperience::Get())
            colony->AddExperience("kill_monster", -1, 1.0f);
        // Set even when there is no colony to credit, so that this block runs once for a fly.
        m_killCounted = true;
    }
}

// Open means inside the grid and not blocked. No ground is asked for, and the cell the fly comes
// from plays no part.
bool Flyes::CanStandAt(int32_t x, int32_t y, const vec2i& from) const
{
    (void)from;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    return world && world->IsInside(x, y) && !world->IsCellBlocked(x, y, true, false, InvalidCellPosition);
}

void Flyes::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    (void)goal;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    if (!world || !cur)
        return;
    const vec2i node = cur->Cell();
    // The fly's own cell may count as blocked. It is still taken as a step when movement between
    // it and the node is possible, so a fly in such a cell can be linked to the open cells around
    // it.
    const vec2i start = GetPositionCell();
    for (const auto& step : kAround)
    {
        const vec2i cell(node.x + step[0], node.y + step[1]);
        if (!world->IsInside(cell.x, cell.y))
            continue;
        const bool plain =
            CanStandAt(cell.x, cell.y, node) ||
            (cell == start && world->CanMoveBetween(CellPos{cell.x, cell.y}, CellPos{node.x, node.y}, true, false));
        if (!plain)
            continue;
        if (step[0] != 0 && step[1] != 0)
        {
            // Never past a corner: both cells beside the diagonal must be open.
            const vec2i sides[2] = {vec2i(node.x, cell.y), vec2i(cell.x, node.y)};
            bool corner = false;
            for (const vec2i& side : sides)
                corner = corner || world->FrontBlockHasProperty(side.x, side.y, Prop_collide) ||
                         world->IsCellBlocked(side.x, side.y, false, false, InvalidCellPosition);
            if (corner)
                continue;
        }
        // The node's key is its row-major index: in a world 100 cells wide, cell (5, 4) is 405. A
        // null answer adds no step.
        if (PathPoint* next = maker.ExpandNode(cell, cell.x + cell.y * world->GetWidth(), cur))
            out.push_back(next);
    }
}

void Flyes::SaveState(IByteStream& stream)
{
    // The centre goes ahead of the creature's record, x before y, and LoadState reads in this same
    // order.
    FileUtils::WriteInt(stream, m_homeCentre.x);
    FileUtils::WriteInt(stream, m_homeCentre.y);
    Creature::SaveState(stream);
}

bool Flyes::HasHomeCentre(int version)
{
    // Versions from kSmallCreatureRecordsMissing up to but not including kSmallCreatureRecords
    // lack the centre, though they are later than kFlyHomeCentre.
    return version >= SaveVersion::kFlyHomeCentre &&
           (version < SaveVersion::kSmallCreatureRecordsMissing || version >= SaveVersion::kSmallCreatureRecords);
}

bool Flyes::LoadState(IByteStream& stream)
{
    // For a version without the centre nothing is read and the present centre stays. Reading it
    // anyway would shift the creature's record by 8 bytes.
    if (HasHomeCentre(FileUtils::GetLoadVersion()) &&
        (!FileUtils::ReadInt(stream, m_homeCentre.x) || !FileUtils::ReadInt(stream, m_homeCentre.y)))
        return false;
    return Creature::LoadState(stream);
}
