// The dwarf under direct control: the player's direction input walks it, lets it climb ladders,
// shafts and walls, jump, grab a wall while falling and lower itself over a side edge; the
// activity an order of the player started (dig, build, attack) goes on or ends with what the
// dwarf does.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/combat/MPortal.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"

#include <cmath>
#include <cstdlib>

namespace
{
float DirectControlRatio()
{
    const Config* config = Config::InstanceIfExists();
    return config ? config->directcontrolspeedratio : 1.0f;
}
} // namespace

// The speed the input gives: the climb speed (the ladder's on a ladder) or the walk speed,
// times the speed factor and "directcontrolspeedratio".
float Worker::GetInputSpeed(bool climbing) const
{
    float speed = static_cast<float>(GetWalkSpeed());
    if (climbing)
        speed = static_cast<float>(IsOnLadder() ? GetLadderClimbSpeed() : GetClimbSpeed());
    return speed * GetSpeedFactor() * DirectControlRatio();
}

// The steering of the dwarf under direct control, every frame
// before the flight: the direction input (controlHorizontal, controlVertical) walks, climbs,
// jumps, grabs walls and lowers the dwarf over edges; then the activity an order started
// (dig, build, attack) goes on or ends. Nothing unless the dwarf is steered; a dwarf out of
// play loses the control.
void Worker::UpdateDirectControl()
{
    if (!IsSteered())
        return;
    // A dwarf out of play cannot be steered.
    if (IsUnavailable())
    {
        SetControlled(false);
        return;
    }
    if (CheckNoMagicArea(false))
        return;
    const World* world = GetMoveWorld();
    if (!world)
        return;
    if (GetActivity() != kActivityTimedIdle)
        SteerByInput(*world);
    UpdateSteeredActivity();
}

// The input step and the activity step of direct control.
void Worker::SteerByInput(const World& world)
{
    int32_t dx = controlHorizontal < 0 ? -1 : (controlHorizontal > 0 ? 1 : 0);
    int32_t dy = controlVertical < 0 ? -1 : (controlVertical > 0 ? 1 : 0);
    // The player steers: the path is given up.
    if (PathContainer* path = GetPath(); path && !path->GetPoints().empty())
    {
        path->Clear();
        SetPathIndex(0);
    }
    if (m_record.moveMode == kMovePortal || m_record.moveMode == kMoveSideEdge || m_record.moveMode == kMoveTopEdge)
        return;
    const vec2i occ = GetOccupiedCell();
    if (SteerIntoPortal(occ))
        return;
    const int32_t facing = AI::GetFacing();
    if (m_record.moveMode == kMoveWall && dx != 0 && facing != 0 && dy == 0)
    {
        if (dx == facing)
        {
            // Pushed towards its wall the dwarf climbs up.
            dx = 0;
            dy = -1;
        }
        else
        {
            // Pushed away from it, it lets go (no message: the fall tells the peers).
            SetState(kStateStanding);
            SetMoveModeRaw(kMoveNone);
        }
    }
    if (dy < 0 && IsCellBlocked(occ.x, occ.y - 1, false, occ))
        dy = 0;
    ClearSteering();
    if (dx < 0)
        SteerLeft();
    else if (dx > 0)
        SteerRight();
    if (dy < 0)
        SteerUp();
    else if (dy > 0)
        SteerDown();

    const int32_t state = GetState();
    if (state == kStateLongJump)
        return;
    if (state == kStateClimbing)
        SetPushVelocity(vec2f(0.0f, 0.0f));

    // Up and sideways together jump: away from a wall, or forwards.
    if (dy < 0 && dx != 0 && (IsOnGround() || GetWaterLevel() > 3 || state == kStateClimbing))
    {
        const bool fromWall = state == kStateClimbing && m_record.moveMode == kMoveWall;
        SetState(kStateLongJump);
        if (fromWall)
        {
            const int32_t away = facing != 0 ? -facing : -dx;
            SetOwnJump(vec2f(150.0f, -100.0f), away, 0.0f, kStateLongJump);
            AI::SetFacing(static_cast<int8_t>(away));
            SetFacing(away);
        }
        else
            SetOwnJump(vec2f(std::fabs(GetVelocity().x) * 0.7f + 70.0f, -210.0f), dx, kJumpDelay, kStateLongJump);
    }
    else if (dx == 0)
    {
        if (!SteerVertically(world, dy))
        {
            if (m_record.moveMode == kMoveWall && dy != 0)
                SetMoveMode(kMoveNone);
            else if (state == kStateClimbing)
            {
                SetVelocity(vec2f(0.0f, 0.0f));
                SetClimbIdle(m_record.moveMode == kMoveNone, m_record.moveMode == kMoveWall);
            }
            else if (state != kStateLongJump && !IsMovementState18To20(state))
            {
                SetClimbIdle(false, false);
                SetVelocity(vec2f(0.0f, GetVelocity().y));
                const int32_t activity = GetActivity();
                if (state != kStateFalling && (activity == kActivityNone || activity == kActivityMoveByInput))
                    SetState(kStateStanding);
            }
        }
    }
    else
        SteerSideways(world, dx, dy);

    // A wall or edge mode outside the climb falls back.
    if ((m_record.moveMode == kMoveWall || m_record.moveMode == kMoveSideEdge || m_record.moveMode == kMoveTopEdge) &&
        GetState() != kStateClimbing)
        SetMoveMode(kMoveNone);
}

// With the game's switch on, a usable portal on the cell takes the dwarf to its exit; true
// when it did.
bool Worker::SteerIntoPortal(const vec2i& cell)
{
    const AIManager* manager = AIManager::InstanceIfExists();
    if (!manager || !manager->ArePortalsOpenToSteered())
        return false;
    MPortal* portal = MPortal::FindAt(CellPos{cell.x, cell.y});
    if (!portal || !portal->IsUsable())
        return false;
    // A usable portal is linked: the dwarf comes out at the first portal it is linked to.
    for (const MPortal* exit : portal->GetLinks())
        if (exit)
        {
            const CellPos at = exit->GetCell();
            Teleport(portal, vec2i(at.x, at.y));
            return true;
        }
    return false;
}

bool Worker::SteerVertically(const World& world, int32_t dy)
{
    if (dy == 0)
        return false;
    const float cs = static_cast<float>(world.GetCellSize());
    const float w = static_cast<float>(GetWidth());
    const float h = static_cast<float>(GetHeight());
    const vec2i occ = GetOccupiedCell();
    const int32_t facing = AI::GetFacing();
    const vec2f at = GetExactPosition();
    const float centre = (static_cast<float>(occ.x) + 0.5f) * cs;
    const float top = static_cast<float>(occ.y) * cs;
    const float bottom = static_cast<float>(occ.y + 1) * cs;

    // On a wall that is still beside the dwarf.
    if (m_record.moveMode == kMoveWall && facing != 0 && IsCellBlocked(occ.x + facing, occ.y, false, occ))
    {
        m_move.wallSide = facing;
        const float x =
            facing < 0 ? static_cast<float>(occ.x) * cs + w * 0.6f : static_cast<float>(occ.x + 1) * cs - w * 0.6f;
        SetExactPosition(vec2f(x, at.y));
        const float speed = GetInputSpeed(true) * (dy < 0 ? -0.85f : 1.0f);
        SetVelocity(vec2f(0.0f, speed));
        SetState(kStateClimbing);
        SetMoveMode(kMoveWall);
        if (dy < 0 && top >= GetEdgeHeight() && !IsCellBlocked(occ.x + facing, occ.y - 1, false, occ))
        {
            // The top of the wall: the dwarf pulls itself up onto it.
            SetVelocity(vec2f(0.0f, 0.0f));
            m_record.edgeCell = CellPos{occ.x + facing, occ.y};
            StartEdge(kMoveSideEdge, vec2f(static_cast<float>(facing < 0 ? occ.x : occ.x + 1) * cs, top), -1);
        }
        else if (dy > 0 && bottom - 5.0f <= at.y + h * 0.5f && IsCellBlocked(occ.x, occ.y + 1, false, occ))
        {
            SetMoveMode(kMoveNone);
            SetVelocity(vec2f(0.0f, 0.0f));
        }
        return true;
    }
    const bool ladderHere = IsLadderAt(occ.x, occ.y);
    const bool hold = HasHold();
    if (dy < 0 && (ladderHere || CanClimbAt(occ.x, occ.y)))
    {
        // Up a ladder or a climbable shaft.
        SetVelocity(vec2f(0.0f, GetInputSpeed(true) * -0.85f));
        m_frame.edgeDirection = -1;
        SetExactPosition(vec2f(centre, at.y));
        SetState(kStateClimbing);
        SetMoveMode(kMoveNone);
        SetActivity(kActivityMoveByInput);
        if (!IsLadderAt(occ.x, occ.y - 1) && !CanClimbAt(occ.x, occ.y - 1) && top >= GetEdgeHeight())
        {
            if (IsCellBlocked(occ.x, occ.y - 1, false, occ))
            {
                SetState(kStateWalking);
                SetMoveMode(kMoveNone);
                SetVelocity(vec2f(0.0f, 0.0f));
            }
            else
            {
                // The top of the shaft: the dwarf climbs out.
                SetVelocity(vec2f(0.0f, 0.0f));
                StartEdge(kMoveTopEdge, vec2f(centre, top), -1);
            }
        }
        return true;
    }
    const bool mayDescend = CanDescendAt(occ) &&
                            (ladderHere || IsLadderAt(occ.x, occ.y + 1) || CanClimbAt(occ.x, occ.y + 1)) &&
                            !IsCellBlocked(occ.x, occ.y + 1, false, occ);
    if (dy > 0 && (mayDescend || (bottom > at.y + h * 0.5f && (ladderHere || hold))))
    {
        m_frame.edgeDirection = 1;
        if (GetState() != kStateClimbing && !ladderHere && !hold)
        {
            // Over the top of a shaft: the dwarf lowers itself into it.
            ChangeState(kStateClimbing);
            SetVelocity(vec2f(0.0f, GetVelocity().y));
            StartEdge(kMoveTopEdge, vec2f(centre, bottom), 1);
        }
        else
        {
            SetVelocity(vec2f(0.0f, GetInputSpeed(true)));
            SetExactPosition(vec2f(centre, at.y));
            SetState(kStateClimbing);
            SetMoveMode(kMoveNone);
            SetActivity(kActivityMoveByInput);
        }
        return true;
    }
    return false;
}

void Worker::SteerSideways(const World& world, int32_t dx, int32_t dy)
{
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2i occ = GetOccupiedCell();
    const int32_t state = GetState();
    if (state == kStateWalking)
        SetActivity(kActivityMoveByInput);
    if (state == kStateFalling || (state == kStateClimbing && m_record.moveMode == kMoveWall))
        return;
    // A dwarf that has started to fall grabs a wall beside it.
    if (GetFallDistance() > cs && !IsCellBlocked(occ.x, occ.y - 1, false, occ))
    {
        for (const int32_t side : {-1, 1})
        {
            if (!IsCellBlocked(occ.x + side, occ.y, false, occ))
                continue;
            SetState(kStateClimbing);
            SetMoveMode(kMoveWall);
            m_move.wallSide = side;
            return;
        }
    }
    // Down and sideways past the edge of a floor over a drop: the dwarf lowers itself onto the
    // wall below the edge. Whether it could stand beside is the enter test (the stand test of the
    // base only asks whether a cell is free).
    const vec2f at = GetExactPosition();
    const vec2i side(occ.x + dx, occ.y);
    const bool pastEdge = dx > 0 ? at.x >= static_cast<float>(occ.x + 1) * cs : at.x <= static_cast<float>(occ.x) * cs;
    if (dy > 0 && pastEdge && IsCellBlocked(occ.x, occ.y + 1, false, occ) &&
        !IsCellBlocked(side.x, side.y, false, occ) && !CanEnterCell(side.x, side.y, false, true) &&
        !CanEnterCell(side.x, side.y + 1, false, true))
    {
        SetState(kStateClimbing);
        m_record.edgeCell = CellPos{occ.x, occ.y + 1};
        SetVelocity(vec2f(0.0f, GetVelocity().y));
        AI::SetFacing(static_cast<int8_t>(-dx));
        SetFacing(-dx);
        m_move.wallSide = -dx;
        StartEdge(kMoveSideEdge,
                  vec2f(static_cast<float>(dx > 0 ? occ.x + 1 : occ.x) * cs, static_cast<float>(occ.y + 1) * cs), 1);
        return;
    }
    SetVelocity(vec2f(static_cast<float>(dx) * GetInputSpeed(false), GetVelocity().y));
    AI::SetFacing(static_cast<int8_t>(dx));
    SetFacing(dx);
    SetState(kStateWalking);
    m_move.wallSide = 0;
    SetMoveMode(kMoveNone);
}

void Worker::UpdateSteeredActivity()
{
    const int32_t state = GetState();
    switch (GetActivity())
    {
    case kActivityDig:
        if (state == kStateWalking)
        {
            // Walking off gives the dig up.
            if (m_record.task)
                AIManager::Instance()->RemoveTask(m_record.task.Get());
        }
        else if (state == kStateStanding)
            ArriveSteered();
        break;
    case kActivityBuild:
        if (state == kStateStanding)
            ArriveSteered();
        else if (state != kStateCrafting && !IsMovementState18To20(state))
        {
            if (m_record.task)
                AIManager::Instance()->RemoveTask(m_record.task.Get());
            AbortTask();
        }
        break;
    case kActivityMoveByInput:
        if (state != kStateWalking && state != kStateLongJump && state != kStateClimbing)
            SetActivity(kActivityNone);
        break;
    case kActivityFight:
    {
        if (state != kStateAttacking)
            break;
        IEnemyBase* target = GetAttackTarget();
        const GameObject* body = target ? target->GetGameObject() : nullptr;
        const int64_t reach = IsRangedStance() ? 25 : 3;
        if (target && body && target->IsAlive())
        {
            const float tx = body->GetTransform()->GetPosition().x;
            const float x = GetExactPosition().x;
            int32_t face = tx > x ? 1 : (tx < x ? -1 : 0);
            if (face == 0)
            {
                const AI* creature = dynamic_cast<const AI*>(body);
                face = creature && creature->GetFacing() > 0 ? -1 : 1;
            }
            AI::SetFacing(static_cast<int8_t>(face));
            SetFacing(face);
            const int64_t d2 = target->CellDistanceSqTo(GetOccupiedCell());
            if (IsRangedStance() ? d2 <= reach : d2 < reach)
                break;
        }
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        break;
    }
    default: break;
    }
}

void Worker::ArriveSteered()
{
    PathContainer* path = GetPath();
    if (path)
        path->found = 1;
    const vec2i goal = path ? path->goal : GetOccupiedCell();
    const vec2i occ = GetOccupiedCell();
    if (goal.x > occ.x)
        EnterState20(kStateArrived);
    else if (goal.x < occ.x)
        EnterState19(kStateArrived);
    else
        ChangeState(kStateArrived);
}
