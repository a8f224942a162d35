// The cave beast: its guardian frame, big jumps, path rules and target choice.
#include "Source/Game/races/CaveBeast.h"

#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/QuadTree.h"
#include "core/XmlParam.h"
#include "framework/engDraw.h"

#include <algorithm>

namespace
{
// The factory's class row of the kind.
[[maybe_unused]] const bool s_caveBeastRow = MonstersManager::RegisterSpecies(
    CaveBeast::kKind, [](const String& kind, World* world) -> Creature* { return new CaveBeast(world, kind); });

// The type codes FindTarget accepts; an object of any other type is passed over, however near it
// is.
constexpr int32_t kBeastDwarfTypes[] = {1, 0x8C22, 41};

// The attackables around a looking beast, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_beastSight;
} // namespace

CaveBeast::CaveBeast(World* world, const String& kindName) : Yak(world, kindName), m_parachute(this)
{
    SetTypeCode(kTypeCaveBeast);
    // Doors stop cave beasts both while they move and in their path searches.
    GetSolidRules().Add(new PassRightsBlockDoor());
    GetDenyRules().Add(new PassRightsBlockDoor());
}

// Without a definition nothing of the beast's own is read and the fields keep their values.
TiXmlElement* CaveBeast::LoadParams()
{
    TiXmlElement* definition = Yak::LoadParams();
    if (!definition)
        return definition;
    m_parachute.LoadParams(definition);
    m_aggressive = XmlParam::FindByPath(definition, "params/aggressive") != nullptr;
    m_climbSpeed = XmlParam::ReadFloat(definition, "params/climbs_speed", 0.0f);
    m_animBigJump = AnimationNumber(String("big_jump"));
    m_animFly = AnimationNumber(String("fly"));
    m_animLanding = AnimationNumber(String("landing"));
    // The highest of the three numbers decides the size: 40, 41 and 42 ask for 43 slots. With all
    // three at -1 the sum is 0 and nothing is resized. The list is loaded afterwards, when each of
    // these numbers has a slot.
    const auto slots = static_cast<size_t>(std::max({m_animBigJump, m_animFly, m_animLanding}) + 1);
    if (GetAnimations().size() < slots)
        GetAnimations().resize(slots);
    LoadAnimationList(definition, "animations");
    return definition;
}

// ---- The frame ----

void CaveBeast::Update(float dt)
{
    if (!IsGuardian())
    {
        Yak::Update(dt);
        return;
    }
    UpdateGuardian(dt);
}

// The guardian's frame skips Yak::Update and calls Animal::Update itself. The fall and the battle
// come first, then the animation's events, and the post is checked last, on the state the animal's
// update has left.
void CaveBeast::UpdateGuardian(float dt)
{
    m_parachute.SetActive(true);
    m_parachute.UpdateFall(dt);
    UpdateBattle(dt);
    if (IAnimation* animation = GetCurrentAnimation())
    {
        const String& event = animation->GetEvent();
        if (GetState() == kStateAttacking && GetAttackTarget() && event == String("attack"))
        {
            // A handled event is cleared, otherwise the same event would strike again on the next
            // frame.
            animation->ClearEvent();
            StrikeTarget();
        }
        else if (event == String("sound"))
        {
            animation->ClearEvent();
            PlayStepSound();
        }
    }
    Animal::Update(dt);
    if (GetActivity() == kActivityNone)
        SetState(kStateStanding);
    const vec2i guard = GetGuardCell();
    // The post (0, 0) stands for no post, so a guardian without one stays where it is. The ground
    // and parachute checks keep it from setting off while it still comes down.
    if (GetState() == kStateStanding && GetStandingTime() > kPostWait && IsOnGround() && m_parachute.IsLanded() &&
        guard != vec2i(0, 0) && GetCell() != guard)
        WalkTo(guard, false);
    // A walk that ended anywhere but at the post, such as a wander, leads straight back without
    // the standing wait.
    if (GetActivity() == kActivityWalkTo && GetState() == kStateArrived && GetCell() != guard)
    {
        if (guard == vec2i(0, 0))
            return;
        WalkTo(guard, false);
    }
    else if (GetActivity() == kActivityWalkTo && GetState() == kStatePathBroken && GetCell() == guard)
        Wander(kWalkAwayMin, kWalkAwayMax, false);
}

// Picks the parachute's animation before the yak's own handling runs. In the air flying wins over
// landing, and once neither applies a leftover flying or landing animation gives way to the
// standing one, unless a big jump is under way.
void CaveBeast::OnAnimationEvent(float dt)
{
    if (IsGuardian() && !IsOnGround() && !m_parachute.IsLanded() && m_animFly >= 0)
        SetAnimation(m_animFly);
    else if (m_parachute.IsActive() && m_parachute.GetState() == 2 && m_animLanding >= 0)
    {
        // The landing is started only when it is not yet showing; without this check it would
        // start over on each frame.
        if (GetAnimationIndex() != m_animLanding)
        {
            SetAnimation(m_animLanding);
            PlayCurrentAnimation(false);
        }
    }
    else if (!m_bigJump && (GetAnimationIndex() == m_animFly || GetAnimationIndex() == m_animLanding))
        SetAnimation(kAnimStop);
    Yak::OnAnimationEvent(dt);
}

void CaveBeast::OnMessage(const String& message, const SimpleVariant& value)
{
    Yak::OnMessage(message, value);
    if (message == String(kGuardianMessage))
    {
        // The flag and the target are set together: the flag switches Update to the guardian's
        // frame, which then reads the target as its post.
        SetBornInPortal(true);
        SetPortalTarget(GetCell());
    }
    else if (message == String(kGuardMessage))
        WalkTo(GetGuardCell(), true);
}

// ---- Cells and paths ----

bool CaveBeast::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    if (CountOpenCellsInColumn(neighbour, GetOverHigh()) < GetOverHigh())
        return true;
    return Yak::CanMoveUp(neighbour, node);
}

// The parachute counts as out while it is active, and UpdateGuardian activates it each frame, so a
// guardian passes this rule without asking the yak's.
bool CaveBeast::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    return m_parachute.IsActive() || Yak::IsNotHeld(neighbour, node);
}

bool CaveBeast::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    return CanEnterCell(neighbour.x, neighbour.y, true, true) || Yak::CanMoveBetween(neighbour, node);
}

// ---- The big jump ----

int32_t CaveBeast::VerticalRun(int32_t side) const
{
    // Walks the path from the current point until it leaves the column. From (5,10) through (5,9)
    // and (5,8) to (6,8) the count is 2 for side 1 and 0 for side -1. A point that goes down, or a
    // path that ends before it turns, gives 0.
    if (m_climbSpeed == 0.0f)
        return 0;
    const PathContainer* path = GetPath();
    if (!path)
        return 0;
    const int32_t column = GetCell().x;
    const auto first = static_cast<size_t>(std::max(0, GetPathIndex()));
    if (first >= path->points.size())
        return 0;
    // The points after the current one that rise (or stay level) in the beast's column; rows grow
    // downwards, so a point no lower than the previous one has a row no greater.
    int32_t count = 0;
    int32_t previousRow = path->points[first]->y;
    for (size_t i = first + 1; i < path->points.size(); ++i)
    {
        const vec2i cell = path->points[i]->Cell();
        if (cell.x != column)
            return (cell.x - column) * side > 0 ? count : 0;
        if (cell.y > previousRow)
            return 0;
        previousRow = cell.y;
        ++count;
    }
    return 0;
}

// Rise 2 gives -300 * 1.312 = -393.6, and -262.4 in deep water. Any other rise gets the speed for
// three cells, -485.44 on dry ground, so the caller must check the range first.
float CaveBeast::BigJumpSpeed(int32_t rise, bool deepWater)
{
    const float speed = rise == kMinRise ? kRiseTwoSpeed : kRiseThreeSpeed;
    return (deepWater ? speed / kWaterDivisor : speed) * kJumpFactor;
}

// Reads the path, and if the rise fits sets speed, facing, state and target in one go. From then
// on UpdateMovement carries the jump through StepBigJump until FinishBigJump ends it.
bool CaveBeast::TryBigJump()
{
    const int32_t left = VerticalRun(-1);
    // The right side is asked only when the left gives 0, so at most one of the two counts is
    // above 0 and their sum equals the rise.
    const int32_t right = left == 0 ? VerticalRun(1) : 0;
    const int32_t rise = std::max(left, right);
    if (left + right < kMinRise || rise > kMaxRise)
        return false;
    const World* world = GetMoveWorld();
    const IGameWorld* grid = IGameWorld::Of(world);
    const vec2i own = GetCell();
    const bool deep = IsInLiquid() && world && Water::GetWaterLevel(*world, CellPos{own.x, own.y}) > kDeepWater;
    m_jumpSpeed = BigJumpSpeed(rise, deep);
    const int32_t side = left > 0 ? -1 : 1;
    SetFacing(static_cast<int8_t>(side));
    SetVelocity(vec2f(kJumpSideSpeed * static_cast<float>(side), m_jumpSpeed));
    SetState(kStateJumpUp);
    m_bigJump = true;
    // The flag is still set from the previous jump, as FinishBigJump leaves it on; a new leap must
    // start without a grab.
    m_grabbed = false;
    // The target is the near lower corner of the ledge's cell. With cells of 60, from (5,10) up 2
    // to the right, it is x = 6 * 60 = 360 and y = (10 - 2 + 1) * 60 = 540, the floor line of row
    // 8.
    const float size = grid ? static_cast<float>(grid->GetCellSize()) : 60.0f;
    m_jumpTarget =
        vec2f(static_cast<float>(side < 0 ? own.x : own.x + 1) * size, static_cast<float>(own.y - rise + 1) * size);
    if (m_animBigJump >= 0 && GetAnimation(m_animBigJump))
    {
        SetAnimation(m_animBigJump);
        PlayCurrentAnimation(false);
    }
    return true;
}

// Puts the beast in the middle of the ledge's cell: a target of (360, 540) facing right with cells
// of 60 gives (390, 510). Both the target and the facing set by TryBigJump must still hold here.
void CaveBeast::FinishBigJump()
{
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld());
    const float size = grid ? static_cast<float>(grid->GetCellSize()) : 60.0f;
    const int32_t side = GetFacing() < 0 ? -1 : 1;
    // The ledge's cell beside the corner the jump aimed at, standing on its floor.
    const float x = m_jumpTarget.x + size * 0.5f * static_cast<float>(side);
    PlaceAtPoint(vec2f(x, m_jumpTarget.y - size * 0.5f));
    // The walk goes on from the ledge's point of the path.
    if (const PathContainer* path = GetPath())
        for (size_t i = static_cast<size_t>(std::max(0, GetPathIndex())); i < path->points.size(); ++i)
            if (path->points[i]->Cell() == GetCell())
            {
                // Without this the walk would go on from a point below the ledge. If no later
                // point lies in the new cell, the index stays as it was.
                SetPathIndex(static_cast<int32_t>(i));
                break;
            }
    m_bigJump = false;
    m_grabbed = true;
    SetOnGround(true);
    SetVelocity(vec2f(0.0f, 0.0f));
    SetState(kStateWalking);
    // Leaving the leap's animation is what ends the leap for UpdateMovement, since the grab flag
    // stays set.
    SetAnimation(kAnimStop);
    PlayCurrentAnimation(true);
}

vec2f CaveBeast::EdgeOffset() const { return GetBonePoint(String(kEdgeBone)) - GetPosition(); }

// One frame of the leap. While rising it waits for the edge bone to reach the corner, then pauses
// the animation and hangs there. The next frame that finds the animation paused clears the jump,
// and the check further down finishes it in the same call.
void CaveBeast::StepBigJump()
{
    IAnimation* leap = m_animBigJump >= 0 ? GetAnimation(m_animBigJump) : nullptr;
    // Without a leap to show, the beast is on the ledge at once.
    if (m_bigJump && !leap)
    {
        FinishBigJump();
        return;
    }
    IAnimation* animation = GetCurrentAnimation();
    if (m_bigJump && animation)
    {
        if (animation->IsPaused())
        {
            // The grab held the leap: the jump is over.
            m_bigJump = false;
            SetOnGround(true);
        }
        else
        {
            const vec2f edge = EdgeOffset();
            // Rows grow downwards, so the bone is at the corner once its y is no greater. With a
            // target of 540 and an edge offset of -50, a beast at 600 has its bone at 550 and goes
            // on rising; at 590 it grabs.
            if (!m_grabbed && m_jumpTarget.y >= GetExactPosition().y + edge.y)
            {
                PauseAnimation(true);
                m_grabbed = true;
                SetOnGround(false);
            }
            // Hanging by its edge bone at the ledge's corner.
            if (m_grabbed)
                PlaceAtPoint(m_jumpTarget - edge);
        }
    }
    if (GetAnimationIndex() == m_animBigJump && leap)
    {
        // A leap that has played out, or one held by the grab once the jump is over, ends with the
        // beast on the ledge.
        if (leap->IsFinished() || (m_grabbed && !m_bigJump && leap->IsPaused()))
            FinishBigJump();
        else if (!m_grabbed && leap->GetEvent() == String("jump_end"))
        {
            leap->ClearEvent();
            PauseAnimation(false);
        }
    }
    else if (m_bigJump)
    {
        // Something else changed the animation during the jump; the leap is put back, because its
        // end is what finishes the jump.
        SetAnimation(m_animBigJump);
        PlayCurrentAnimation(false);
    }
}

void CaveBeast::UpdateMovement()
{
    if (GetState() == kStateWalking && IsOnGround() && !m_bigJump)
    {
        // A jump that starts here sets its speed only; the movement begins on the next frame.
        if (TryBigJump())
            return;
        if (GetAnimationIndex() == m_animBigJump)
            SetAnimation(kAnimStop);
    }
    // Taken before StepBigJump, which can finish the jump. The frame that sets the beast on the
    // ledge therefore runs no base movement that would shift it again.
    const bool leaping = m_bigJump || (m_grabbed && GetAnimationIndex() == m_animBigJump);
    if (leaping)
        StepBigJump();
    // The leap's rise is the body's jump; a hanging or landed beast does not move on its own.
    if (m_bigJump && !m_grabbed)
        Yak::UpdateMovement();
    else if (!leaping)
        Yak::UpdateMovement();
}

void CaveBeast::Draw(const vec2f& offset)
{
    if (m_parachute.IsIdle())
    {
        Yak::Draw(offset);
        return;
    }
    engDraw* draw = engDraw::Instance();
    // The hanging point is passed relative to the beast, and the anchor that comes back moves the
    // whole body.
    const vec2f hang = GetBonePoint(String(kEndBone)) - GetPosition();
    const Color4i before = draw ? draw->GetColor() : Color4i(255, 255, 255, 255);
    const vec2f anchor = m_parachute.GetAnchorPosition(offset.x + hang.x, offset.y + hang.y, GetExactPosition());
    if (draw)
        draw->SetColor(before);
    Yak::Draw(offset + anchor);
}

// ---- Fighting ----

IEnemyBase* CaveBeast::FindTarget()
{
    if (!IsGuardian() && !m_aggressive)
        return nullptr;
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const vec2i own = GetCell();
    // One list serves all beasts, so it is emptied before each query, and a search must not start
    // another while it reads the list.
    s_beastSight.clear();
    tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_beastSight, kAttackableLayer);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = 0;
    for (QuadTrees::IQuadTreePoint* point : s_beastSight)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!object || object == static_cast<IEnemyBase*>(this) ||
            !object->IsAnyTypeInRange(std::begin(kBeastDwarfTypes), std::end(kBeastDwarfTypes)))
            continue;
        if (!object->IsAlive() || object->IsOutOfReach() || IsRememberedAttacker(object))
            continue;
        const vec2i at = object->GetCell();
        // Widened before the subtraction, so that far apart cells cannot overflow the squares.
        const int64_t dx = static_cast<int64_t>(at.x) - own.x;
        const int64_t dy = static_cast<int64_t>(at.y) - own.y;
        const int64_t distance = dx * dx + dy * dy;
        // A squared distance of 1 is a side neighbour; a diagonal one has 1 + 1 = 2 and needs a
        // line of sight.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        // Only a strictly smaller distance replaces the choice, so of two equally near dwarves the
        // first in the query's order stays.
        if (!best || distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    return best;
}
