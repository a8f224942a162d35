// The battle toad's tree, frame, jumps, path following, death animation and target choice.
#include "Source/Game/races/BattleToad.h"

#include "Source/Game/ai/BehaviourAniNodes.h"
#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourDecorators.h"
#include "Source/Game/ai/BehaviourVariables.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/dwarves/IHealable.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/HashNoCaseSdbm.h"
#include "core/Random.h"

#include <cmath>
#include <utility>
#include <vector>

// Runs a creature that moves by hopping, trails the owner of its parent transform as its leader,
// and dies with its single strike. LoadParams builds a behaviour tree and its state machine;
// Update ticks the tree first, then runs the base frame and turns its walking and jumping states
// into the machine's Jumping state. In that state the tree times each hop by the jump animation
// and calls ApplyJump, which takes its speeds from ChooseJump. The walks fill the path that
// UpdatePathProgress follows, and the jump phase variable carries a hop from tick to tick.
REGISTER_GAME_OBJECT(BattleToad)

namespace
{
using namespace Behaviour;

// The common factor of every jump speed.
constexpr float kToadJumpFactor = 1.6f * 0.82f;
// The nearest distance the target search starts from, squared cells.
constexpr int64_t kToadSearchBound = 10000;
// The dwarf types whose healthy members the toad leaves alone.
constexpr int32_t kToadDwarfType = 1;
constexpr int32_t kToadDwarfTypeAlt = 41;
// Water deeper than this (in fifths) at the aim weakens the jump.
constexpr int32_t kToadDeepWater = 2;
constexpr float kToadWaterWeakening = 1.5f;
// Further than this from the centre of the next point's column, the toad has a sideways move to make
// even below a point straight above it.
constexpr float kToadOffCentre = 5.0f;

template <class... Nodes>
std::vector<NodePtr> ToadList(Nodes&&... nodes)
{
    // The nodes are owning pointers that cannot be copied, as a braced list would require, so they
    // are moved in one by one. They keep the order of the arguments, which is the order of the
    // steps in a sequence.
    std::vector<NodePtr> list;
    list.reserve(sizeof...(Nodes));
    (list.push_back(std::forward<Nodes>(nodes)), ...);
    return list;
}

// Zero gives 0, so a toad exactly in line with its aim gets no direction.
int32_t ToadSign(float value) { return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0); }

// A walk with the creature's path requests that fails into success and ends after 60 s.
NodePtr ToadWalk(BaseMob* mob, std::function<vec2i()> target)
{
    // The maker works on the creature's own path container, the same one UpdatePathProgress reads,
    // so a path found by the tree is the one the hops follow. The target is handed on as a
    // function because the leader moves after the tree has been built.
    Ref<PathMaker> maker(new PathMaker(mob, &mob->GetPathContainer()));
    // The walk ends on its goal cell: a search with no arrival rule never finds one.
    auto go = std::make_unique<AIGoto>("AIGoto", mob, maker, PathContainer::kOnGoal, std::move(target));
    return std::make_unique<TimeOut>(60.0f, std::make_unique<SuccesRunning>(std::move(go)));
}
} // namespace

BattleToad::BattleToad(const String& kindName, World* world) : BaseMob(kindName, world)
{
    // The framework's walking speed never moves a toad: it hops.
    SetWalks(false);
}

BattleToad::~BattleToad()
{
    // The root holds a plain pointer to the machine, so it has to go first.
    m_root.reset();
    m_machine.reset();
}

TiXmlElement* BattleToad::LoadParams()
{
    // The tree is built before the base class loads its parameters. Each further load builds it
    // anew, and a hop under way is forgotten.
    BuildTree();
    return BaseMob::LoadParams();
}

vec2i BattleToad::OwnCell() const { return GetTransform()->GetCell(); }

GameObject* BattleToad::GetLeader() const
{
    // The leader is looked up through the transform at each call and not stored, so a toad whose
    // parent is taken away has no leader from then on.
    const Transform* parent = GetTransform()->GetParent();
    return parent ? parent->GetOwner() : nullptr;
}

void BattleToad::BuildTree()
{
    // The old root still points to the old machine, so it is released before the machine is
    // replaced.
    m_root.reset();
    m_machine = std::make_unique<StateMachine<ToadState>>(this);
    m_machine->Reset(ToadState::Idle, kStateCount);
    static const char* const kNames[] = {"Idle", "Jumping", "Follow"};
    m_machine->SetStateNames(kNames);

    const int32_t idle = static_cast<int32_t>(ToadState::Idle);
    const int32_t jumping = static_cast<int32_t>(ToadState::Jumping);
    const auto phase = [](int32_t value) { return SimpleVariant(value); };

    // Follow needs a leader in another cell, while patrol needs no leader or one in the toad's own
    // cell. Both need the toad to have no target, so their conditions never hold together.
    auto follow = std::make_unique<Sequence>(
        "follow", ToadList(std::make_unique<Condition>("",
                                                       [this] {
                                                           const GameObject* leader = GetLeader();
                                                           return !HasTarget() && leader &&
                                                                  !(leader->GetTransform()->GetCell() == OwnCell());
                                                       }),
                           std::make_unique<WaitDelta>("thinking", 0.2f, 0.1f), ToadWalk(this, [this] {
                               const GameObject* leader = GetLeader();
                               // The leader may be gone by the time the walk asks for its goal;
                               // the toad's own cell then stands in for it.
                               return leader ? leader->GetTransform()->GetCell() : OwnCell();
                           })));
    auto patrol = std::make_unique<Sequence>(
        "patrol",
        ToadList(std::make_unique<Condition>("",
                                             [this] {
                                                 const GameObject* leader = GetLeader();
                                                 return !HasTarget() &&
                                                        (!leader || leader->GetTransform()->GetCell() == OwnCell());
                                             }),
                 std::make_unique<WaitDelta>("thinking", 5.0f, 2.5f), ToadWalk(this, [this] {
                     const GameObject* leader = GetLeader();
                     const vec2i centre = leader ? leader->GetTransform()->GetCell() : OwnCell();
                     // The goal is the cell left or right of the centre in the same row, with even
                     // odds: a centre of (10, 4) gives (9, 4) or (11, 4).
                     return vec2i(centre.x + (Random::Int(2) == 0 ? -1 : 1), centre.y);
                 })));
    // Idling sets the phase back to 1, so the next hop begins with its take-off even if the last
    // one was broken off.
    auto idleBranch =
        std::make_unique<Sequence>("idle", ToadList(std::make_unique<CheckState>(idle),
                                                    std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(1)),
                                                    std::make_unique<UsingAni>(this, kAnimIdle, true)));

    auto onGround = [this] { return IsOnGround(); };
    // Phase 1 is the take-off, which needs ground under the toad. The force is applied only at the
    // animation's "jump_begin" event, so that the body leaves the ground together with the
    // picture; then the phase becomes 2.
    auto takeOff = std::make_unique<Sequence>(
        "Sequence", ToadList(std::make_unique<CheckVariable>(kJumpPhase, phase(1), kEqual),
                             std::make_unique<Condition>("check landing", onGround),
                             std::make_unique<UsingAni>(this, kAnimJump, true),
                             std::make_unique<WaitForAniEvent>(this, kAnimJump, String("jump_begin")),
                             std::make_unique<Action>("apply force", [this] { ApplyJump(); }),
                             std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(2))));
    // Phase 2 lasts until the "jump_end" event. The animation is then paused, because the fall may
    // take longer than the picture, and phase 3 waits for the ground.
    auto flight = std::make_unique<Sequence>(
        "Sequence", ToadList(std::make_unique<CheckVariable>(kJumpPhase, phase(2), kEqual),
                             std::make_unique<WaitForAniEvent>(this, kAnimJump, String("jump_end")),
                             std::make_unique<Action>("pause ani", [this] { PauseAnimation(true); }),
                             std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(3))));
    // In phase 3 the ground check fails while the toad is in the air. After touching down the
    // paused animation plays to its end, and only then do the phase and the state go back for the
    // next hop.
    auto landing = std::make_unique<Sequence>(
        "Sequence", ToadList(std::make_unique<CheckVariable>(kJumpPhase, phase(3), kEqual),
                             std::make_unique<Condition>("check landing", onGround),
                             std::make_unique<Action>("continue ani", [this] { PauseAnimation(false); }),
                             std::make_unique<WaitForAniDone>(this, kAnimJump),
                             std::make_unique<Behaviour::SetVariable>(kJumpPhase, phase(1)),
                             std::make_unique<Behaviour::SetState>(idle)));
    // Once the phase has left 1, the check at the head of the take-off fails, and the same goes
    // for the flight after phase 2. The Continue wrappers are there so that the sequence still
    // gets to the part whose turn it is.
    auto move = std::make_unique<Sequence>(
        "move", ToadList(std::make_unique<CheckState>(jumping), std::make_unique<Continue>(std::move(takeOff)),
                         std::make_unique<Continue>(std::move(flight)), std::move(landing)));

    // The branches sit side by side and each begins with its own test: idle and move look at the
    // machine's state, follow and patrol at the target and the leader's cell.
    auto parallel = std::make_unique<Parallel>(
        "", ToadList(std::move(follow), std::move(patrol), std::move(idleBranch), std::move(move)), 1, 1);
    auto service = std::make_unique<Service>("", std::move(parallel), nullptr, 20.0f, 10.0f);
    m_root = std::make_unique<Root>(std::move(service), m_machine.get());
    // The phase needs a value before the first tick, since the parts of the move branch compare
    // against it.
    m_root->SetVariable(kJumpPhase, phase(1));
}

void BattleToad::Update(float dt)
{
    // A function and not a stored flag, because the tick and the base frame can both kill the toad
    // and the answer is needed again after them.
    const auto dead = [this] { return GetState() == kStateDead || IsDead(); };
    // The tree runs before the base frame, so a jump applied in this tick is already in the
    // velocity when that frame runs.
    if (!dead() && m_root)
        m_root->Tick(TickContext{dt, nullptr, nullptr});
    BaseMob::Update(dt);
    if (dead())
        return;
    // The centring state is left at once for the one waiting behind it.
    if (GetState() == kStateCentring)
        AI::SetState(GetPendingState());
    if (const GameObject* leader = GetLeader())
    {
        const vec2i d = leader->GetTransform()->GetCell() - OwnCell();
        // The straight distance in cells is compared: a leader 3 across and 4 down is 5 away.
        // Beyond the reach the toad dies; without a leader this limit does not apply.
        if (std::sqrt(static_cast<float>(d.x) * d.x + static_cast<float>(d.y) * d.y) > kLeaderReach)
        {
            Die();
            return;
        }
    }
    if (GetState() == kStateAttacking)
    {
        if (!m_struck)
        {
            // Set before the strike, so an attack state lasting several frames cannot strike
            // twice. Any other state clears the flag again.
            m_struck = true;
            Monster::Strike();
            Die();
            return;
        }
    }
    else
        m_struck = false;
    // The state is read again because the centring step above may have changed it. All three ways
    // of moving lead to the same hop; the tree's landing sets the machine back to idle.
    const int32_t state = GetState();
    if (m_machine && (state == kStateWalking || state == kStateJumpUp || state == kStateJumpAcross))
        m_machine->SetState(static_cast<int32_t>(ToadState::Jumping));
    // The sideways speed is removed on the ground so that the toad does not slide after landing;
    // the vertical speed is kept.
    if (IsOnGround())
        SetPhysicsVelocity(vec2f(0.0f, GetPhysicsVelocity().y));
}

BattleToad::Jump BattleToad::ChooseJump() const
{
    const vec2i cell = GetCell();
    const vec2i next = GetTargetCell();
    const vec2i second = GetNextCell();
    // The point after the next may not exist at the end of a path, so the cases that rely on the
    // second cell ask for this first.
    const bool hasSecond = GetPath() && GetPath()->GetPointAt(GetPathIndex() + 1) != nullptr;
    const float size = CellSize();
    const float columnCentre = static_cast<float>(next.x) * size + size * 0.5f;
    // Standing off centre counts as sideways even when the next point is in the same column. With
    // cells of 60, column 3 has its centre at 210: a toad at 203 is 7 off and has a sideways move
    // to make.
    const bool horizontal = next.x != cell.x || std::fabs(GetExactPosition().x - columnCentre) > kToadOffCentre;
    const bool nextBelow = next.x == cell.x && next.y > cell.y;
    const bool nextAbove = next.x == cell.x && next.y < cell.y;
    const bool secondLevel = hasSecond && second.y == next.y;
    const bool ground = IsOnGround();
    const bool nextOpen = !IsCellBlocked(next.x, next.y, false, cell);
    const bool secondOpen = hasSecond && !IsCellBlocked(second.x, second.y, false, next);
    const bool physics = Collides();

    // The default is a low hop towards the next cell, 140 to 160 sideways and 80 up; negative
    // vertical speeds point up. The cases below replace it.
    Jump jump{150.0f + (0.5f - Random::Float()) * 20.0f, -80.0f, next};
    if (horizontal && secondLevel && !nextBelow && ground && !HasFooting(next) &&
        CanEnterCell(second.x, second.y, false, false) && second.y == cell.y)
        jump = Jump{200.0f, -100.0f, next};
    else if (nextOpen && secondOpen && physics && nextAbove && secondLevel && ground)
    {
        // A second point without footing, reached from water, is a drop: the default hop.
        const bool dropOutOfWater = IsInLiquid() && !HasFooting(second);
        // Hop onto a ledge: from (4, 7) by (4, 6) to (5, 6) the speeds are 50 and 220 up. The aim
        // is the second cell, since the next one lies in the toad's own column and would give
        // hardly any direction.
        if (!dropOutOfWater)
            jump = Jump{50.0f, -220.0f, second};
    }
    // Tested last and on its own, so it overrides the ledge hop when the toad stands within 5 of
    // the column's centre. It then goes straight up, and the second cell only decides where it
    // faces.
    if (nextOpen && physics && nextAbove && !horizontal && ground && CanEnterCell(cell.x, cell.y - 1, false, false))
        jump = Jump{0.0f, -200.0f, second};

    const World* world = GetMoveWorld();
    if (world && IsInLiquid() && Water::GetWaterLevel(*world, CellPos{next.x, next.y}) > kToadDeepWater)
    {
        // Applied after the choice, so it weakens whichever jump was picked: 150 and -80 become
        // 100 and about -53.
        jump.horizontal /= kToadWaterWeakening;
        jump.vertical /= kToadWaterWeakening;
    }
    return jump;
}

bool BattleToad::HasFooting(const vec2i& cell) const
{
    // Footing is a blocked cell below (y + 1), or a platform or ladder in the cell itself.
    return IsCellBlocked(cell.x, cell.y + 1, false, cell) || HasPlatformAt(cell.x, cell.y) ||
           IsLadderAt(cell.x, cell.y);
}

void BattleToad::ApplyJump()
{
    const Jump jump = ChooseJump();
    const float size = CellSize();
    // The direction is measured from the toad's exact position to the centre of the aimed column,
    // not from cell to cell, so a toad off centre in the same column still gets one. On the centre
    // line it is 0, and the jump has no sideways speed.
    const int32_t direction = ToadSign(static_cast<float>(jump.aim.x) * size + size * 0.5f - GetExactPosition().x);
    SetFacing(static_cast<int8_t>(direction));
    // The common factor is 1.312, so a hop of 150 and -80 leaves at about 197 and -105.
    SetPhysicsVelocity(
        vec2f(static_cast<float>(direction) * jump.horizontal * kToadJumpFactor, jump.vertical * kToadJumpFactor));
    // The flag must be cleared here: Update takes the sideways speed away from a toad on the
    // ground, and the landing waits for the ground to come back.
    SetOnGround(false);
}

void BattleToad::UpdatePathProgress()
{
    PathContainer& path = GetPathContainer();
    const int32_t count = static_cast<int32_t>(path.GetPoints().size());
    if (count == 0)
        return;
    const float size = CellSize();
    const float half = size * 0.5f;
    const vec2f at = GetExactPosition();
    int32_t reached = -1;
    // A hop can pass over points, so the whole path is searched for the cell the toad is in. The
    // borders count as inside, and the first match wins, on a shared border as well as on a path
    // that crosses a cell twice.
    for (int32_t i = 0; i < count && reached < 0; ++i)
    {
        const PathPoint* point = path.GetPointAt(i);
        const float cx = static_cast<float>(point->x) * size + half;
        const float cy = static_cast<float>(point->y) * size + half;
        if (at.x >= cx - half && at.x <= cx + half && at.y >= cy - half && at.y <= cy + half)
            reached = i;
    }
    if (reached < 0)
    {
        // Off the path altogether, the toad gives the path up, since none of its points tells
        // where to go on from here.
        path.Clear();
        return;
    }
    if (reached == count - 1)
    {
        // At the last point the index stays there, as there is no point after it: with five
        // points, being in point 4 keeps index 4, while being in point 2 sets it to 3.
        SetPathIndex(reached);
        return;
    }
    // The visit is counted on the point aimed at until now, which need not be the one reached, so
    // this must come before the index changes.
    if (PathPoint* current = path.GetPointAt(GetPathIndex()))
        ++current->visits;
    SetPathIndex(reached + 1);
}

void BattleToad::OnAnimationEvent(float dt)
{
    (void)dt;
    if (GetState() == kStateDead || IsDead())
    {
        // The death animation is started once; starting it in each frame would keep it from ever
        // finishing.
        if (GetAnimationIndex() != kAnimDiesEnd)
        {
            SetAnimation(kAnimDiesEnd);
            PlayCurrentAnimation(false);
        }
        const IAnimation* death = GetAnimation(kAnimDiesEnd);
        // The toad is removable when the animation has ended, or at once if it has none, so that a
        // missing animation cannot keep the body around.
        if (!death || death->IsFinished())
            MarkRemovable();
    }
    RefreshEquipmentSlots(false);
}

IEnemyBase* BattleToad::FindTarget()
{
    if (!SearchesTargets())
        return nullptr;
    const World* world = GetMoveWorld();
    const vec2i from = OwnCell();
    const int32_t radius = GetRadius();
    const int64_t radiusSq = static_cast<int64_t>(radius) * radius;
    // The list is a member, so its memory is used again from search to search; it has to be
    // cleared first.
    std::vector<IEnemyBase*>& near = m_near;
    near.clear();
    CollectAttackablesNear(from, radius, near);
    IEnemyBase* best = nullptr;
    // A target must be nearer than this start value, so one 100 cells away or more (10000 squared)
    // is never chosen, though within a larger radius it still counts as a candidate.
    int64_t bestDistance = kToadSearchBound;
    int32_t kept = 0;
    for (IEnemyBase* object : near)
    {
        if (object == this || !object->IsAnyTypeInList(GetTargets()) || object->IsAnyTypeInList(GetTargetsExclude()))
            continue;
        if (!object->IsAlive() || object->GetHostility() != IEnemyBase::kHostile)
            continue;
        // The healing test applies only to the two dwarf types, and only to objects that can be
        // healed; anything else passes on to the distance check.
        if (const auto* healable = dynamic_cast<const IHealable*>(object);
            healable && (object->IsType(kToadDwarfType) || object->IsType(kToadDwarfTypeAlt)) &&
            !healable->NeedsHealing())
            continue;
        const int64_t distance = object->CellDistanceSqTo(from);
        // The radius itself is outside: with a radius of 5, an object 3 across and 4 down (25) is
        // dropped.
        if (distance >= radiusSq)
            continue;
        const vec2i cell = object->GetCell();
        // Sight is checked between the two cells, after the simple tests have thinned out the
        // list. Without a world it is not checked.
        if (world && !HasCellLineOfSight(world, CellPos{from.x, from.y}, CellPos{cell.x, cell.y}))
            continue;
        if (IsRememberedAttacker(object))
            continue;
        ++kept;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = object;
        }
    }
    // The count covers those that passed every test except the nearest comparison, so it can be
    // above zero while no target is returned.
    SetCandidateCount(kept);
    return best;
}

void BattleToad::OnNetParamChanged(uint32_t nameHash, int32_t value)
{
    BaseMob::OnNetParamChanged(nameHash, value);
    // The machine exists only after LoadParams, so a parameter that arrives earlier goes to the
    // base class alone.
    if (m_machine)
        m_machine->OnNetworkParam(nameHash, value);
}
