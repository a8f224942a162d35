// The dwarf under direct control: the player's direction input walks it, lets it climb ladders,
// shafts and walls, jump, grab a wall while falling and lower itself over a side edge; the
// activity an order of the player started (dig, build, attack) goes on or ends with what the
// dwarf does.
#include "Source/Game/dwarves/WorkerSteering.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/objects/GameObject.h"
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

float WorkerSteering::GetInputSpeed(bool climbing) const
{
    const AI& body = m_host->Body();
    float speed = static_cast<float>(body.GetWalkSpeed());
    if (climbing)
        speed = static_cast<float>(body.IsOnLadder() ? body.GetLadderClimbSpeed() : body.GetClimbSpeed());
    return speed * body.GetSpeedFactor() * DirectControlRatio();
}

void WorkerSteering::Update()
{
    if (!m_host || !m_host->IsSteered())
        return;
    AI& body = m_host->Body();
    // A dwarf out of play cannot be steered.
    if (body.IsUnavailable())
    {
        m_host->SetControlled(false);
        return;
    }
    if (m_host->CheckNoMagicArea(false))
        return;
    const World* world = body.GetMoveWorld();
    if (!world)
        return;
    if (body.GetActivity() != kActivityTimedIdle)
        SteerByInput(*world);
    UpdateSteeredActivity();
}

// The input step and the activity step of direct control.
void WorkerSteering::SteerByInput(const World& world)
{
    AI& body = m_host->Body();
    const vec2i input = m_host->GetSteeringInput();
    int32_t dx = input.x < 0 ? -1 : (input.x > 0 ? 1 : 0);
    int32_t dy = input.y < 0 ? -1 : (input.y > 0 ? 1 : 0);
    // The player steers: the path is given up.
    if (PathContainer* path = body.GetPath(); path && !path->GetPoints().empty())
    {
        path->Clear();
        body.SetPathIndex(0);
    }
    const int32_t mode = m_host->GetMoveMode();
    if (mode == kMovePortal || mode == kMoveSideEdge || mode == kMoveTopEdge)
        return;
    const vec2i occ = body.GetOccupiedCell();
    if (SteerIntoPortal(occ))
        return;
    const int32_t facing = body.GetFacing();
    if (m_host->GetMoveMode() == kMoveWall && dx != 0 && facing != 0 && dy == 0)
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
            body.SetState(kStateStanding);
            m_host->SetMoveModeRaw(kMoveNone);
        }
    }
    if (dy < 0 && body.IsCellBlocked(occ.x, occ.y - 1, false, occ))
        dy = 0;
    body.ClearSteering();
    if (dx < 0)
        body.SteerLeft();
    else if (dx > 0)
        body.SteerRight();
    if (dy < 0)
        body.SteerUp();
    else if (dy > 0)
        body.SteerDown();

    const int32_t state = body.GetState();
    if (state == kStateLongJump)
        return;
    if (state == kStateClimbing)
        body.SetPushVelocity(vec2f(0.0f, 0.0f));

    // Up and sideways together jump: away from a wall, or forwards.
    if (dy < 0 && dx != 0 && (body.IsOnGround() || body.GetWaterLevel() > 3 || state == kStateClimbing))
    {
        const bool fromWall = state == kStateClimbing && m_host->GetMoveMode() == kMoveWall;
        body.SetState(kStateLongJump);
        if (fromWall)
        {
            const int32_t away = facing != 0 ? -facing : -dx;
            m_host->SetOwnJump(vec2f(150.0f, -100.0f), away, 0.0f, kStateLongJump);
            m_host->FaceSide(away);
        }
        else
            m_host->SetOwnJump(vec2f(std::fabs(body.GetVelocity().x) * 0.7f + 70.0f, -210.0f), dx, AI::kJumpDelay,
                               kStateLongJump);
    }
    else if (dx == 0)
    {
        if (!SteerVertically(world, dy))
        {
            if (m_host->GetMoveMode() == kMoveWall && dy != 0)
                m_host->SetMoveMode(kMoveNone);
            else if (state == kStateClimbing)
            {
                body.SetVelocity(vec2f(0.0f, 0.0f));
                m_host->SetClimbIdle(m_host->GetMoveMode() == kMoveNone, m_host->GetMoveMode() == kMoveWall);
            }
            else if (state != kStateLongJump && !AI::IsMovementState18To20(state))
            {
                m_host->SetClimbIdle(false, false);
                body.SetVelocity(vec2f(0.0f, body.GetVelocity().y));
                const int32_t activity = body.GetActivity();
                if (state != kStateFalling && (activity == kActivityNone || activity == kActivityMoveByInput))
                    body.SetState(kStateStanding);
            }
        }
    }
    else
        SteerSideways(world, dx, dy);

    // A wall or edge mode outside the climb falls back.
    const int32_t after = m_host->GetMoveMode();
    if ((after == kMoveWall || after == kMoveSideEdge || after == kMoveTopEdge) && body.GetState() != kStateClimbing)
        m_host->SetMoveMode(kMoveNone);
}

// With the game's switch on, a usable portal on the cell takes the dwarf to its exit; true
// when it did.
bool WorkerSteering::SteerIntoPortal(const vec2i& cell)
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
            m_host->Teleport(portal, vec2i(at.x, at.y));
            return true;
        }
    return false;
}

bool WorkerSteering::SteerVertically(const World& world, int32_t dy)
{
    if (dy == 0)
        return false;
    AI& body = m_host->Body();
    const float cs = static_cast<float>(world.GetCellSize());
    const float w = static_cast<float>(body.GetWidth());
    const float h = static_cast<float>(body.GetHeight());
    const vec2i occ = body.GetOccupiedCell();
    const int32_t facing = body.GetFacing();
    const vec2f at = body.GetExactPosition();
    const float centre = (static_cast<float>(occ.x) + 0.5f) * cs;
    const float top = static_cast<float>(occ.y) * cs;
    const float bottom = static_cast<float>(occ.y + 1) * cs;

    // On a wall that is still beside the dwarf.
    if (m_host->GetMoveMode() == kMoveWall && facing != 0 && body.IsCellBlocked(occ.x + facing, occ.y, false, occ))
    {
        m_host->WallSide() = facing;
        const float x =
            facing < 0 ? static_cast<float>(occ.x) * cs + w * 0.6f : static_cast<float>(occ.x + 1) * cs - w * 0.6f;
        body.SetExactPosition(vec2f(x, at.y));
        const float speed = GetInputSpeed(true) * (dy < 0 ? -0.85f : 1.0f);
        body.SetVelocity(vec2f(0.0f, speed));
        body.SetState(kStateClimbing);
        m_host->SetMoveMode(kMoveWall);
        if (dy < 0 && top >= GetEdgeHeight() && !body.IsCellBlocked(occ.x + facing, occ.y - 1, false, occ))
        {
            // The top of the wall: the dwarf pulls itself up onto it.
            body.SetVelocity(vec2f(0.0f, 0.0f));
            m_host->EdgeCell() = CellPos{occ.x + facing, occ.y};
            StartEdge(kMoveSideEdge, vec2f(static_cast<float>(facing < 0 ? occ.x : occ.x + 1) * cs, top), -1);
        }
        else if (dy > 0 && bottom - 5.0f <= at.y + h * 0.5f && body.IsCellBlocked(occ.x, occ.y + 1, false, occ))
        {
            m_host->SetMoveMode(kMoveNone);
            body.SetVelocity(vec2f(0.0f, 0.0f));
        }
        return true;
    }
    const bool ladderHere = body.IsLadderAt(occ.x, occ.y);
    const bool hold = body.HasHold();
    if (dy < 0 && (ladderHere || body.CanClimbAt(occ.x, occ.y)))
    {
        // Up a ladder or a climbable shaft.
        body.SetVelocity(vec2f(0.0f, GetInputSpeed(true) * -0.85f));
        m_host->EdgeDirection() = -1;
        body.SetExactPosition(vec2f(centre, at.y));
        body.SetState(kStateClimbing);
        m_host->SetMoveMode(kMoveNone);
        body.SetActivity(kActivityMoveByInput);
        if (!body.IsLadderAt(occ.x, occ.y - 1) && !body.CanClimbAt(occ.x, occ.y - 1) && top >= GetEdgeHeight())
        {
            if (body.IsCellBlocked(occ.x, occ.y - 1, false, occ))
            {
                body.SetState(kStateWalking);
                m_host->SetMoveMode(kMoveNone);
                body.SetVelocity(vec2f(0.0f, 0.0f));
            }
            else
            {
                // The top of the shaft: the dwarf climbs out.
                body.SetVelocity(vec2f(0.0f, 0.0f));
                StartEdge(kMoveTopEdge, vec2f(centre, top), -1);
            }
        }
        return true;
    }
    const bool mayDescend = body.CanDescendAt(occ) &&
                            (ladderHere || body.IsLadderAt(occ.x, occ.y + 1) || body.CanClimbAt(occ.x, occ.y + 1)) &&
                            !body.IsCellBlocked(occ.x, occ.y + 1, false, occ);
    if (dy > 0 && (mayDescend || (bottom > at.y + h * 0.5f && (ladderHere || hold))))
    {
        m_host->EdgeDirection() = 1;
        if (body.GetState() != kStateClimbing && !ladderHere && !hold)
        {
            // Over the top of a shaft: the dwarf lowers itself into it.
            body.ChangeState(kStateClimbing);
            body.SetVelocity(vec2f(0.0f, body.GetVelocity().y));
            StartEdge(kMoveTopEdge, vec2f(centre, bottom), 1);
        }
        else
        {
            body.SetVelocity(vec2f(0.0f, GetInputSpeed(true)));
            body.SetExactPosition(vec2f(centre, at.y));
            body.SetState(kStateClimbing);
            m_host->SetMoveMode(kMoveNone);
            body.SetActivity(kActivityMoveByInput);
        }
        return true;
    }
    return false;
}

void WorkerSteering::SteerSideways(const World& world, int32_t dx, int32_t dy)
{
    AI& body = m_host->Body();
    const float cs = static_cast<float>(world.GetCellSize());
    const vec2i occ = body.GetOccupiedCell();
    const int32_t state = body.GetState();
    if (state == kStateWalking)
        body.SetActivity(kActivityMoveByInput);
    if (state == kStateFalling || (state == kStateClimbing && m_host->GetMoveMode() == kMoveWall))
        return;
    // A dwarf that has started to fall grabs a wall beside it.
    if (body.GetFallDistance() > cs && !body.IsCellBlocked(occ.x, occ.y - 1, false, occ))
    {
        for (const int32_t side : {-1, 1})
        {
            if (!body.IsCellBlocked(occ.x + side, occ.y, false, occ))
                continue;
            body.SetState(kStateClimbing);
            m_host->SetMoveMode(kMoveWall);
            m_host->WallSide() = side;
            return;
        }
    }
    // Down and sideways past the edge of a floor over a drop: the dwarf lowers itself onto the
    // wall below the edge. Whether it could stand beside is the enter test (the stand test of the
    // base only asks whether a cell is free).
    const vec2f at = body.GetExactPosition();
    const vec2i side(occ.x + dx, occ.y);
    const bool pastEdge = dx > 0 ? at.x >= static_cast<float>(occ.x + 1) * cs : at.x <= static_cast<float>(occ.x) * cs;
    if (dy > 0 && pastEdge && body.IsCellBlocked(occ.x, occ.y + 1, false, occ) &&
        !body.IsCellBlocked(side.x, side.y, false, occ) && !body.CanEnterCell(side.x, side.y, false, true) &&
        !body.CanEnterCell(side.x, side.y + 1, false, true))
    {
        body.SetState(kStateClimbing);
        m_host->EdgeCell() = CellPos{occ.x, occ.y + 1};
        body.SetVelocity(vec2f(0.0f, body.GetVelocity().y));
        m_host->FaceSide(-dx);
        m_host->WallSide() = -dx;
        StartEdge(kMoveSideEdge,
                  vec2f(static_cast<float>(dx > 0 ? occ.x + 1 : occ.x) * cs, static_cast<float>(occ.y + 1) * cs), 1);
        return;
    }
    body.SetVelocity(vec2f(static_cast<float>(dx) * GetInputSpeed(false), body.GetVelocity().y));
    m_host->FaceSide(dx);
    body.SetState(kStateWalking);
    m_host->WallSide() = 0;
    m_host->SetMoveMode(kMoveNone);
}

void WorkerSteering::UpdateSteeredActivity()
{
    AI& body = m_host->Body();
    const int32_t state = body.GetState();
    switch (body.GetActivity())
    {
    case kActivityDig:
        if (state == kStateWalking)
        {
            // Walking off gives the dig up.
            if (CharTask* job = m_host->GetTask())
                AIManager::Instance()->RemoveTask(job);
        }
        else if (state == kStateStanding)
            ArriveSteered();
        break;
    case kActivityBuild:
        if (state == kStateStanding)
            ArriveSteered();
        else if (state != kStateCrafting && !AI::IsMovementState18To20(state))
        {
            if (CharTask* job = m_host->GetTask())
                AIManager::Instance()->RemoveTask(job);
            m_host->AbortTask();
        }
        break;
    case kActivityMoveByInput:
        if (state != kStateWalking && state != kStateLongJump && state != kStateClimbing)
            body.SetActivity(kActivityNone);
        break;
    case kActivityFight:
    {
        if (state != kStateAttacking)
            break;
        IEnemyBase* target = m_host->GetAttackTarget();
        const GameObject* enemy = target ? target->GetGameObject() : nullptr;
        const int64_t reach = m_host->IsRangedStance() ? 25 : 3;
        if (target && enemy && target->IsAlive())
        {
            const float tx = enemy->GetTransform()->GetPosition().x;
            const float x = body.GetExactPosition().x;
            int32_t face = tx > x ? 1 : (tx < x ? -1 : 0);
            if (face == 0)
            {
                const AI* creature = dynamic_cast<const AI*>(enemy);
                face = creature && creature->GetFacing() > 0 ? -1 : 1;
            }
            m_host->FaceSide(face);
            const int64_t d2 = target->CellDistanceSqTo(body.GetOccupiedCell());
            if (m_host->IsRangedStance() ? d2 <= reach : d2 < reach)
                break;
        }
        body.SetActivity(kActivityNone);
        body.SetState(kStateStanding);
        break;
    }
    default: break;
    }
}

void WorkerSteering::ArriveSteered()
{
    AI& body = m_host->Body();
    PathContainer* path = body.GetPath();
    if (path)
        path->found = 1;
    const vec2i goal = path ? path->goal : body.GetOccupiedCell();
    const vec2i occ = body.GetOccupiedCell();
    if (goal.x > occ.x)
        body.EnterState20(kStateArrived);
    else if (goal.x < occ.x)
        body.EnterState19(kStateArrived);
    else
        body.ChangeState(kStateArrived);
}
