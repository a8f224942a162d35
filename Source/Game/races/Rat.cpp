// The rat: its frame, hunger and eating, plans, messages, fighting, climbing, path rule and record.
#include "Source/Game/races/Rat.h"

#include "Source/Game/ai/AI_TaskClimbing.h"
#include "Source/Game/ai/AI_TaskFollowToAniPoint.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/buildings/House.h"
#include "Source/Game/buildings/Houses.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Wheat.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/RatNestEntity.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/IRoomRegistry.h"
#include "Source/Game/world/WorldCell.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>

namespace
{
// Drives a nest-dwelling creature through a queue of tasks. Think fills the queue when it is
// empty; the tasks walk, wait and send short text messages back to the rat, which OnMessage turns
// into states. A meal begins with such a message and ends in UpdateEating, whose return to
// standing lets the waiting task go on. Damage travels by message too: ApplyDamage calls nearby
// rats to anger or to a shared target. Climbing puts its own tasks ahead of the plan and holds
// m_climbing until its last message. The nest is known only by its cell, which is also what the
// record keeps.
[[maybe_unused]] const bool s_ratRow = MonstersManager::RegisterSpecies(
    Rat::kKind, [](const String& kind, World* world) -> Creature* { return new Rat(kind, world); });

constexpr int32_t kDwarfType = 1;
constexpr int32_t kStateTaskMoved = 9;
// FindTarget starts from this squared distance, so a target must be less than 100 cells away
// whatever the rat's radius.
constexpr int64_t kNoTargetDistance = 10000;
const HashString kFoodSlot("food");

// The first operand is widened before subtracting, so distant cells cannot overflow. Offsets of 3
// and 4 give 25, and callers compare this with squared limits.
int64_t RatSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

vec2i CellOf(const CellPos& c) { return vec2i(c.x, c.y); }

// Food a rat may carry off: a food resource that fills (satiety above 0 read with base 1) and is
// no elixir.
bool IsRatFood(const VoduvResource* resource)
{
    return resource && resource->application == VoduvResource::kAppFood && !resource->HasProperty(Prop_elixir) &&
           resource->properties.GetFloat(Prop_satiety, 1.0f, 0.0f) > 0.0f;
}

// The wheat cells the rats look through, kept so that steady frames allocate nothing.
std::vector<CellPos> s_plantCells;
} // namespace

Rat::Rat(const String& kindName, World* world)
    : Monster(kindName, world), m_climber(this, kClimbBase, true), m_nestCell(0, 0)
{
    SetTypeCode(kTypeRat);
    // It walks through the go-to tasks of its queue: the creature update's own go-to and wander
    // step would stop each walk the frame it starts.
    SetUseGoToHandling(false);
    m_searchedSpots.reserve(8);
    m_callList.reserve(16);
}

Rat::~Rat() = default;

// The nest is looked up afresh each time and no pointer to it is kept, so callers must expect
// null.
RatNestEntity* Rat::GetNest() const { return RatNestEntity::FindByCell(m_nestCell.x, m_nestCell.y); }

TiXmlElement* Rat::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    // Without a definition the drain time keeps its earlier value and no climbing animations are
    // registered.
    if (definition)
    {
        m_satietyDrainTime = XmlParam::ReadFloat(definition, "params/satiety_drain_time", kDefaultDrainTime);
        m_climber.RegisterAnimations(definition);
    }
    return definition;
}

// ---- The frame ----

void Rat::Update(float dt)
{
    RunFirstUpdate(dt);
    // A caught rat leaves the frame here: its tasks, fighting, aggression timer and hunger all
    // stand still.
    if (m_caught)
    {
        UpdateCaught(dt);
        return;
    }
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    UpdateBattle(dt);

    m_foodCooldown -= dt;
    m_aggressionTimer -= dt;
    // The timer runs down whether or not the rat is angry. This relies on the timer being set
    // along with the flag, as ApplyDamage and the "aggres" message do.
    if (m_aggressive && m_aggressionTimer <= 0.0f)
        m_aggressive = false;

    const float maximum = static_cast<float>(GetSatiety());
    // A full reserve empties in m_satietyDrainTime seconds: with a maximum of 100, a drain time of
    // 200 and dt 0.5, a frame takes 0.25. The floor at 0 is the value Think reads as hunger, and a
    // drain time of 0 or less stops the drain.
    if (m_satietyDrainTime > 0.0f)
        SetSatietyReserve(std::max(0.0f, GetSatietyReserve() - dt / m_satietyDrainTime * maximum));
    UpdateEating();
}

void Rat::UpdateCaught(float dt)
{
    if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
    {
        // The regular update is skipped for a caught rat, so its cell has to be brought in line
        // with its position here.
        const CellPos cell = world->PointToCell(GetPosition());
        SetCell(cell.x, cell.y);
    }
    const float life = GetLifeTime();
    // A life time of -1 means no limit and is not counted down.
    if (life != -1.0f)
    {
        SetLifeTime(life - dt);
        if (life - dt <= 0.0f)
        {
            Die();
            return;
        }
    }
    UpdateAnimations(dt);
    // Started only when another animation is showing; otherwise it would begin again each frame.
    if (GetAnimationIndex() != kAnimCaught)
    {
        SetAnimation(kAnimCaught);
        PlayCurrentAnimation(true);
    }
    RefreshEquipmentSlots(false);
}

void Rat::UpdateEating()
{
    // The animation index is tested along with the state because the "eat" messages set the state
    // first and OnAnimationEvent switches the animation later. Without it, the end of the previous
    // animation would pass for the end of the meal.
    if (GetActivity() != kActivityEat || GetState() != kStateEat || GetAnimationIndex() != kAnimEat)
        return;
    IAnimation* animation = GetCurrentAnimation();
    // A missing animation counts as finished, so the rat cannot stay stuck in the eating state.
    if (!animation || animation->IsFinished())
    {
        if (m_carriedFood)
        {
            // Only an item taken during the animation refills the rat, to between half and all of
            // its maximum: with 100 and a draw of 0.4 the reserve becomes 70. Health is restored
            // in full.
            SetSatietyReserve(static_cast<float>(GetSatiety()) * (0.5f + 0.5f * Random::Float()));
            SetHealth(GetMaxHealth());
            m_carriedFood = nullptr;
        }
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    if (m_carriedFood || !(animation->GetEvent() == String("eat")))
        return;
    // Only one item is taken while "eat" plays.
    DynamicEntity* food = FindFoodNear();
    if (!food)
        return;
    // State 3 takes the item out of FindFoodNear's choice, which accepts only state 1, so no other
    // rat picks it during its last 0.1 seconds.
    food->SetCollectState(3);
    food->SetLifeTime(0.1f);
    m_carriedFood = food;
    // The eating animation's "food" element shows the item while the skeleton has no slot
    // drawing of its own.
    if (auto* frames = dynamic_cast<AnimationEntity*>(animation))
        if (const VoduvResource* resource = VoduvResource::Get(food->GetResource()); resource && resource->icon)
            frames->SetLayerSprite(kFoodSlot, resource->icon.Get());
}

DynamicEntity* Rat::FindFoodNear() const
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return nullptr;
    const vec2i own = GetCell();
    // Returns the first suitable item in the world's order, not the nearest. The reach is a strict
    // limit, so an item exactly at kFoodReachSq is out.
    for (const Ref<DynamicEntity>& entity : world->GetDroppedEntities())
    {
        DynamicEntity* item = entity.Get();
        if (!item || item->GetCollectState() != 1 || !IsRatFood(VoduvResource::Get(item->GetResource())))
            continue;
        const CellPos at = world->PointToCell(item->GetTransform()->GetPosition());
        if (RatSquaredCells(CellOf(at), own) < kFoodReachSq)
            return item;
    }
    return nullptr;
}

void Rat::OnFirstUpdate(float dt)
{
    (void)dt;
    if (IsDead())
        return;
    // The nest is found by its cell, so a rat loaded from a record joins its nest again here. The
    // HoldsRat test keeps it from being entered twice.
    if (RatNestEntity* nest = GetNest(); nest && !nest->HoldsRat(this))
        nest->AddRat(this);
}

void Rat::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    if (state == kStateWalking || IsMovementState18To20(state) || state == kStateMovedByTask)
    {
        // Only sideways speed counts as moving; a rat in a walking state with no horizontal
        // velocity shows the stop animation.
        if (GetVelocity().x != 0.0f)
        {
            if (GetAnimationIndex() != kAnimMove)
            {
                SetAnimation(kAnimMove);
                PlayCurrentAnimation(true);
            }
        }
        else
            SetAnimation(kAnimStop);
    }
    else if (state == kStateEat)
    {
        // Started once per meal, since UpdateEating waits for this animation to finish. The return
        // below also keeps the base class's animation choice out of a meal.
        if (GetAnimationIndex() != kAnimEat)
        {
            SetAnimation(kAnimEat);
            PlayCurrentAnimation(false);
        }
        RefreshEquipmentSlots(false);
        return;
    }
    else if (state != kStateTaskMoved && GetAnimationIndex() >= kClimbBase)
        SetAnimation(kAnimStop);
    AI::OnAnimationEvent(dt);
}

// ---- Climbing ----

void Rat::UpdateMovement()
{
    // A climb starts only from a walk on solid ground and never while another is under way.
    if (!m_climbing && GetState() == kStateWalking && IsGroundAt(GetCell().x, GetCell().y + 1))
    {
        const IGameWorld* world = IGameWorld::Of(GetWorld());
        const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
        // The left wall is tried first, then the right: k of 0 gives side -1 and k of 1 gives side
        // +1. A climb needs a blocked neighbour cell and a top the climber can reach.
        for (int32_t k = 0; k < 2; ++k)
        {
            const int32_t side = k == 0 ? -1 : 1;
            const vec2i own = GetCell();
            vec2i top;
            if (!AI::IsCellBlocked(own.x + side, own.y, false, own) || !m_climber.CanClimbUp(side, top))
                continue;
            // Set before the tasks are queued and cleared by their closing "rcf" message. Losing
            // that message would bar the rat from climbing again.
            m_climbing = true;
            const float w = static_cast<float>(GetWidth());
            const float h = static_cast<float>(GetHeight());
            // Adding k selects the cell's edge on the wall's side. With 60-unit cells and the rat
            // at (5, 8), the foot point is (300, 540) for a left wall and (360, 540) for a right
            // one.
            const vec2f p(static_cast<float>(own.x + k) * size, static_cast<float>(own.y + 1) * size);
            const vec2f q(static_cast<float>(top.x + k) * size, static_cast<float>(top.y + 1) * size);
            // Towards the rat: away from the wall on its side.
            const float towards = k == 0 ? w * 0.5f : -w * 0.5f;
            // The climb goes in front of the tasks already queued, so the interrupted plan resumes
            // after it. The order inside matters: reach the edge, mount, climb, step off at the
            // top, walk again, report.
            BeginFrontInsert();
            Add(new AI_TaskGotoEdge(this, k, kStateTaskMoved));
            Add(new AI_TaskFollowToAniPoint(this, p, vec2f(p.x + towards, p.y - h * 0.5f), String("edge"), kClimbBase));
            Add(new AI_TaskClimbing(this, k, vec2i(top.x, top.y + 1), String("edge"), kClimbBase + 1));
            Add(new AI_TaskFollowToAniPoint(this, q, vec2f(q.x - towards, q.y - h * 0.5f), String("edge"),
                                            kClimbBase + 4));
            Add(new AI_TaskSetState(this, GetActivity(), kStateWalking));
            Add(new AI_TaskSendMessage(this, String("rcf")));
            EndFrontInsert();
            CommitFrontInsert();
            return;
        }
    }
    // While the climb's tasks move the rat, the base movement stays out, or both would act on its
    // position.
    if (m_climbing && GetState() == kStateTaskMoved)
        return;
    AI::UpdateMovement();
}

bool Rat::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& n = node.node;
    // Rows grow downwards, so moving up means a smaller y. The checks run from ordinary steps to
    // wall climbing, and the first one that settles the matter decides.
    if (node.standable && AI::CanEnterCell(n.x, n.y, true, true))
        return true;
    // True when the path came sideways along this row and the cell above the previous one is free.
    const bool sidewaysParent = node.parent && node.parent->y == n.y && node.parent->x != n.x &&
                                !AI::IsCellBlocked(node.parent->x, node.parent->y - 1, false, *node.parent);
    const bool sideOpen = !AI::IsCellBlocked(n.x - 1, n.y, false, n) || !AI::IsCellBlocked(n.x + 1, n.y, false, n);
    if ((sidewaysParent || node.standable || node.climbable || node.ladder) && sideOpen)
        return true;
    // The rules below this are wall climbing, which a rat without climbing speed cannot do.
    if (GetClimbSpeed() <= 0)
        return false;
    // From firm ground or water above level 2, a wall beside the cell it came from is enough; the
    // first node has no parent and uses itself. Firm ground without such a wall is refused, while
    // deep water goes on to the later rules.
    if (node.standable || node.waterLevel > 2)
    {
        const vec2i p = node.parent ? *node.parent : n;
        if (AI::IsCellBlocked(p.x - 1, p.y, false, p) || AI::IsCellBlocked(p.x + 1, p.y, false, p))
            return true;
        if (node.standable)
            return false;
    }
    // Each wall counts only with its own bit in moveFlags: 1 for the left, 2 for the right.
    if ((AI::IsCellBlocked(n.x - 1, n.y, false, n) && (node.moveFlags & 1) != 0) ||
        (AI::IsCellBlocked(n.x + 1, n.y, false, n) && (node.moveFlags & 2) != 0))
        return true;
    return node.parent && node.parent->x != n.x && AI::CanEnterCell(neighbour.x, neighbour.y, false, true);
}

// ---- Plans ----

void Rat::Think()
{
    if (!IsEmpty())
        return;
    const int32_t activity = GetActivity();
    // Fleeing, fighting and busy rats are left alone even when their queue has run out.
    if (activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityBusy)
        return;
    const bool hungry = GetSatietyReserve() <= 0.0f;
    if (hungry && m_foodCooldown <= 0.0f)
    {
        // The cell (0, 0) stands for nothing found. Each hungry Think visits one more spot,
        // because FindFoodSpot remembers those already handed out and the cooldown starts only
        // when none is left.
        const vec2i spot = FindFoodSpot();
        if (!(spot == vec2i(0, 0)))
        {
            Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), spot, kActivityWalk, 1));
            Add(new AI_TaskSendMessageAtPos(this, String("eat"), spot));
            // The "eat" message sets either eating or standing. This wait therefore passes at once
            // without food, and otherwise lasts until UpdateEating puts the rat back to standing.
            Add(new AI_TaskWaitForState(this, kStateStanding));
            Add(new AI_TaskIdle(this, 3.0f + 3.0f * Random::Float()));
            return;
        }
        // Every spot has been tried, so the list is emptied for the next round, and the cooldown
        // holds that round back whether or not wheat turns up.
        m_searchedSpots.clear();
        m_foodCooldown = kFoodCooldown;
        const vec2i wheat = FindWheat();
        if (!(wheat == vec2i(0, 0)))
        {
            Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), wheat, kActivityWalk, 1));
            Add(new AI_TaskSendMessageAtPos(this, String("eat_wheat"), wheat));
            Add(new AI_TaskWaitForState(this, kStateStanding));
            if (GetNest())
            {
                Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), m_nestCell, kActivityWalk, 1));
                Add(new AI_TaskIdle(this, 5.0f + 5.0f * Random::Float()));
            }
            return;
        }
    }
    m_searchedSpots.clear();
    Wander();
}

void Rat::Wander()
{
    const RatNestEntity* nest = GetNest();
    const vec2i own = GetCell();
    // Inside the nest's room, or without a nest, the rat strolls; anywhere else it heads home
    // first.
    if (!nest || nest->GetRoomBox().Contains(vec2f(static_cast<float>(own.x), static_cast<float>(own.y))))
    {
        // The second factor is -1 or +1, so a draw of 6 becomes 6 cells one way or the other.
        const int32_t reach = Random::Range(4, 10) * (2 * Random::Int(2) - 1);
        Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(0, 0), kActivityWalk, 1));
    }
    else
        Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), m_nestCell, kActivityWalk, 1));
    Add(new AI_TaskIdle(this, 1.0f + 2.0f * Random::Float()));
}

vec2i Rat::FindFoodSpot()
{
    const auto* houses = dynamic_cast<const Houses*>(IRoomRegistry::Of(GetWorld()));
    // The room is the one nearest to the nest, while the spots in it are ranked by their distance
    // from the rat.
    const House* room = houses ? houses->FindNearestRoom(CellPos{m_nestCell.x, m_nestCell.y}) : nullptr;
    if (!room)
        return vec2i(0, 0);
    const vec2i own = GetCell();
    const HouseItem* best = nullptr;
    int64_t bestDistance = 0;
    const auto consider = [&](const std::vector<Ref<HouseItem>>& items) {
        for (const Ref<HouseItem>& item : items)
        {
            if (!item)
                continue;
            const vec2i at = CellOf(item->cell);
            if (std::find(m_searchedSpots.begin(), m_searchedSpots.end(), at) != m_searchedSpots.end())
                continue;
            const int64_t distance = RatSquaredCells(at, own);
            // At equal distance the earlier item stays, so a bed wins over a table.
            if (!best || distance < bestDistance)
            {
                best = item.Get();
                bestDistance = distance;
            }
        }
    };
    consider(room->beds);
    consider(room->tables);
    if (!best)
        return vec2i(0, 0);
    // Remembered before the walk, so a spot the rat fails to reach is not chosen again until the
    // list is cleared.
    m_searchedSpots.push_back(CellOf(best->cell));
    return CellOf(best->cell);
}

vec2i Rat::FindWheat() const
{
    const BlocksManager* blocks = BlocksManager::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!blocks || !world)
        return vec2i(0, 0);
    // The list is shared by all rats, so its contents hold only during this call.
    s_plantCells.clear();
    blocks->CollectCellsWithProperty(Prop_plant, s_plantCells);
    const vec2i own = GetCell();
    vec2i best(0, 0);
    // One above the limit, so a cell exactly at the radius can still be chosen.
    int64_t bestDistance = kWheatRadiusSq + 1;
    for (const CellPos& cell : s_plantCells)
    {
        const WorldCell* data = world->GetCell(cell);
        // Cells already marked as eaten are passed over; the "eat_wheat" message sets that mark.
        if (!data || (data->extraFlags & kEatenWheat) != 0)
            continue;
        const int64_t distance = RatSquaredCells(CellOf(cell), own);
        if (distance <= kWheatRadiusSq && distance < bestDistance)
        {
            best = CellOf(cell);
            bestDistance = distance;
        }
    }
    return best;
}

// ---- Messages ----

void Rat::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == String("catch"))
    {
        // The tasks are stopped first, then the fade and the life time are set up for UpdateCaught
        // to run down.
        StopAll();
        AddAnimation(new AniFadeOut(1.0f));
        SetLifeTime(kCaughtLifeTime);
        m_caught = true;
        m_catcher = value.AsInt(0);
        return;
    }
    if (message == String("attack"))
    {
        if (GetActivity() == kActivityAttack)
            return;
        const EnemyManager* enemies = EnemyManager::InstanceIfExists();
        IEnemyBase* target = enemies ? enemies->FindById(value.AsUInt64(0)) : nullptr;
        // An id that no longer finds anyone is ignored, as are the present target and a remembered
        // attacker.
        if (!target || target == GetAttackTarget() || IsRememberedAttacker(target))
            return;
        SetAttackTarget(target);
        ApproachTarget();
        return;
    }
    if (message == String("hide"))
    {
        StopAll();
        return;
    }
    if (message == String("aggres"))
    {
        // A rat that is already angry keeps its timer, so a call cannot shorten or extend it. The
        // call is not passed on either, which keeps it from spreading rat to rat.
        if (!m_aggressive)
        {
            m_aggressive = true;
            m_aggressionTimer = kCallAggression;
        }
        return;
    }
    if (message == String("rcf"))
    {
        m_climbing = false;
        return;
    }
    if (message == String("eat"))
    {
        // Food is looked for on arrival, since the spot was chosen as a bed or table and not for
        // any item lying there.
        const bool food = FindFoodNear() != nullptr;
        SetActivity(food ? kActivityEat : kActivityNone);
        SetState(food ? kStateEat : kStateStanding);
        return;
    }
    if (message == String("eat_wheat"))
    {
        const BlocksManager* blocks = BlocksManager::InstanceIfExists();
        const vec2i own = GetCell();
        // FindWheat accepts any cell with the plant property, so the type is checked here, at the
        // rat's own cell. If it is no wheat, the state stays as it is.
        auto* wheat = blocks ? dynamic_cast<Wheat*>(blocks->GetInstanceAt(CellPos{own.x, own.y}).Get()) : nullptr;
        IGameWorld* world = IGameWorld::OfMutable(GetWorld());
        if (!wheat || !world)
            return;
        // The plant's stage and the cell's stage bits are changed together, because FindWheat
        // reads only the bits. The old ones are cleared before the eaten mark is set.
        wheat->SetStage(kEatenWheatStage);
        // The world is this rat's own and mutable; its cell is reached through the narrow view.
        if (auto* cell = const_cast<WorldCell*>(world->GetCell(own.x, own.y)))
            cell->extraFlags = static_cast<uint8_t>((cell->extraFlags & ~kWheatStageBits) | kEatenWheat);
        SetActivity(kActivityEat);
        SetState(kStateEat);
    }
}

// ---- Fighting ----

void Rat::CallRats(const String& message, const SimpleVariant& value)
{
    // The loop below walks this list while the messages go out, so nothing a message triggers may
    // refill it.
    m_callList.clear();
    if (MonstersManager* creatures = MonstersManager::InstanceIfExists())
        creatures->CollectCreaturesNear(kTypeRat, GetCell(), m_callList, kCallRadiusSq - 1);
    for (Creature* rat : m_callList)
        if (rat)
            rat->OnMessage(message, value);
}

void Rat::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // The base takes the health first, so the half-health test below sees the result of this hit.
    Creature::ApplyDamage(attacker, amount, kind);
    if (!attacker)
        return;
    if (attacker->IsType(kDwarfType))
    {
        // Only the hit that turns a calm rat angry comes in here. Retreat clears the anger, so a
        // fleeing rat struck again by a dwarf below half health becomes cornered, and
        // ShouldRetreat then keeps it fighting.
        if (!m_aggressive)
        {
            if (GetHealth() < 0.5f * GetMaxHealth())
                m_cornered = true;
            CallRats(String("aggres"), SimpleVariant());
        }
        m_aggressive = true;
        // Each further hit by a dwarf restarts the full time.
        m_aggressionTimer = kHitAggression;
        return;
    }
    // An idle rat turns on a new attacker. Damage of kind 0 does so even for a remembered one;
    // other kinds do not.
    if (GetActivity() != kActivityAttack && attacker != GetAttackTarget() &&
        (kind == 0 || !IsRememberedAttacker(attacker)))
    {
        SetAttackTarget(attacker);
        Stop();
    }
    // The call names the rat's current target, which need not be the one that struck just now. Its
    // id is sent, and receivers look it up again.
    if (IEnemyBase* target = GetAttackTarget())
        CallRats(String("attack"), SimpleVariant(static_cast<uint64_t>(target->GetNetworkId())));
}

IEnemyBase* Rat::FindTarget()
{
    if (!m_aggressive)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const vec2i own = GetCell();
    // Widened before multiplying, so the square is formed in 64 bits.
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kNoTargetDistance;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || !object->IsType(kDwarfType) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        const vec2i at = object->GetCell();
        const int64_t distance = RatSquaredCells(at, own);
        if (distance >= bestDistance || distance > radiusSq)
            continue;
        // Side neighbours, at squared distance 1, need no sight test; diagonal ones, at 2, do. It
        // comes after the distance checks, so it runs only for a dwarf that would be the new best.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        if (IsRememberedAttacker(object))
            continue;
        best = object;
        bestDistance = distance;
    }
    return best;
}

bool Rat::ShouldRetreat(IEnemyBase* threat)
{
    (void)threat;
    // With 40 health at most, the rat flees below 20, unless it is cornered.
    return !m_cornered && GetHealth() < 0.5f * GetMaxHealth();
}

void Rat::Retreat(IEnemyBase* threat)
{
    (void)threat;
    // With the anger gone FindTarget returns nothing, so the flight is not broken off for a new
    // dwarf.
    m_aggressive = false;
    AI_TaskManagerV2::Clear();
    // This activity holds Think back until the last task queued here resets it. Without that task
    // the rat would make no more plans.
    SetActivity(kActivityFleeing);
    const int32_t reach = 5 * (2 * Random::Int(2) - 1);
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(0, 0), kActivityWalk, 1));
    Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
}

void Rat::Strike()
{
    if (IEnemyBase* target = GetAttackTarget())
        target->ApplyDamage(this, GetAttack(), 0);
}

void Rat::Die()
{
    // The rat leaves its nest's list before the base class ends it.
    if (RatNestEntity* nest = GetNest())
        nest->RemoveRat(this);
    Monster::Die();
}

// ---- The record ----

void Rat::SaveState(IByteStream& stream)
{
    // The nest's cell comes before the base record, and LoadState must read in the same order.
    FileUtils::WriteInt(stream, m_nestCell.x);
    FileUtils::WriteInt(stream, m_nestCell.y);
    Monster::SaveState(stream);
}

bool Rat::LoadState(IByteStream& stream)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!FileUtils::ReadInt(stream, x))
        return false;
    // Older records hold only the first number; nothing more is read for them and y stays 0.
    if (FileUtils::GetLoadVersion() >= SaveVersion::kRatNestCellPair && !FileUtils::ReadInt(stream, y))
        return false;
    // Assigned only after the reads have succeeded, so a failed one leaves the nest cell as it
    // was.
    m_nestCell = vec2i(x, y);
    return Monster::LoadState(stream);
}
