// The elves: parameters, frame, messages, fighting, the think step, the witch spawner and record.
#include "Source/Game/races/Elfs.h"

#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/PathFlyFree.h"
#include "Source/Game/races/PathFrostlingRetreat.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <numbers>
#include <set>
#include <string>
#include <utility>

namespace
{
// Drives elves of three kinds, told apart in LoadParams: spearmen who may keep a slave, archers
// who shoot and retreat, and witches who fly. Think queues peaceful tasks, FindTarget picks an
// enemy, and Engage turns the current target into path and state tasks. Update runs the task queue
// and the monster's step before the elf's own battle, leash, whip and flight steps. Several
// movement checks pass walkers on to AI and answer differently for witches. A static count and
// timer, shared by all elves, limit the witches that UpdateSpawning creates.
[[maybe_unused]] const bool s_elfRow = MonstersManager::RegisterSpecies(
    "elf", [](const String& kind, World* world) -> Creature* { return new Elfs(kind, world); });
// The witch spawner in the spawning group, beside the other species' hooks.
[[maybe_unused]] const bool s_elfWitchHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Spawning, 50, &Elfs::UpdateSpawning), true);

// One animation name from the species' definition and the slot it fills; the slots must stay below
// kAnimationSlots, as LoadParams indexes the list with them.
struct ElfNamedSlot
{
    const char* name;
    int32_t slot;
};
constexpr ElfNamedSlot kElfAnimations[] = {{"bow", 40},      {"bow_up", 41},     {"bow_down", 42},
                                           {"air_idle", 43}, {"air_attack", 44}, {"whip", 45}};
// The types whose pursuit UpdateLeash limits. FindTarget has a shorter list of its own for the
// guard radius, so look at both when a type is added.
constexpr int32_t kElfDwarfTypes[] = {1, 0x8C22, 41};

// Squared distance in cells, so callers compare it with squared limits: an offset of (3, 4) gives
// 25, and a limit of 36 means six cells. Widening before the subtraction keeps far cells from
// overflowing.
int64_t ElfCellsSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// Writes the lowest byte first whatever the machine's own byte order, so 258 becomes 2, 1, 0, 0.
// The unsigned copy makes the shifts work for negative values too.
void PutInt(uint8_t* at, int32_t value)
{
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reverse of PutInt. Each byte is widened to unsigned before its shift, so four bytes of 255
// come back as -1.
int32_t TakeInt(const uint8_t* at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

// The elves' home: the first live biome crystal; null without one.
const ItemEntity* ElfHome(const World* world)
{
    const IGameWorld* game = IGameWorld::Of(world);
    return game ? game->FindItemEntity(Prop_biome1_crystal) : nullptr;
}
} // namespace

int32_t FlyPath::CanPassCell(PathPoint* cur, PathPoint* n)
{
    // A cost of zero or less passes through unchanged. A diagonal step costs 2 more: with a base
    // cost of 1 it comes to 3, dearer than the two straight steps that reach the same cell.
    const int32_t cost = PathMaker::CanPassCell(cur, n);
    if (cost > 0 && cur && n && cur->x != n->x && cur->y != n->y)
        return cost + 2;
    return cost;
}

Elfs::Elfs(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeElf);
    SetCanSwim(false);
    SetRanged(false);
    SetUseGoToHandling(false);
}

Elfs::~Elfs()
{
    // Only an elf that counted itself lowers the count. Die leaves it alone, so a dead witch keeps
    // her place under the limit until the object is destroyed.
    if (m_countedWitch && s_witchCount > 0)
        --s_witchCount;
}

// ---- Parameters ----

int32_t Elfs::SpecializationOf(const std::string& text)
{
    if (text == "archer")
        return kArcher;
    if (text == "witch")
        return kWitch;
    // An unknown or misspelt text also ends up here, as a spearman.
    return kSpearman;
}

TiXmlElement* Elfs::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    m_specialization = SpecializationOf(XmlParam::ReadString(definition, "params/specialization", "spearman").c_str());
    // m_countedWitch keeps a second loading of the parameters from counting the same witch twice,
    // and tells the destructor that there is something to take back.
    if (m_specialization == kWitch && !m_countedWitch)
    {
        ++s_witchCount;
        m_countedWitch = true;
    }
    SetRanged(m_specialization == kArcher);
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    // The list only ever grows here; the named slots below are indexed without another check and
    // need this size.
    if (animations.size() < static_cast<size_t>(kAnimationSlots))
        animations.resize(static_cast<size_t>(kAnimationSlots));
    if (const TiXmlElement* list = definition->FirstChildElement("animations"))
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
        {
            const char* name = ani->Attribute("name");
            const char* value = ani->Attribute("ani");
            if (!name || !value)
                continue;
            // A slot that is already filled keeps its animation, so of two entries with the same
            // name the first usable one wins.
            for (const ElfNamedSlot& named : kElfAnimations)
                if (std::strcmp(name, named.name) == 0 && !animations[static_cast<size_t>(named.slot)])
                    animations[static_cast<size_t>(named.slot)] = MakeListedAnimation(value);
        }
    return definition;
}

// ---- The frame ----

void Elfs::Update(float dt)
{
    // The cell (0, 0) stands for "not set". Home is taken on the first update without one, so a
    // home that came from a record or the network is kept.
    if (m_homeCell == vec2i(0, 0))
        m_homeCell = GetCell();
    // The queue runs before the monster's step, so a state that a task sets is already in place
    // for that step.
    AI_TaskManagerV2::Update(dt);
    Monster::Update(dt);
    if (GetState() == kStateDead || IsDead())
    {
        // A dead witch falls.
        m_hovering = false;
        SetGravity(true);
        return;
    }
    UpdateBattle(dt);
    UpdateLeash(dt);
    // The whip timer runs only while the spearman stands still; walking pauses it.
    if (m_specialization == kSpearman && m_slaveId != 0 && GetVelocity() == vec2f(0.0f, 0.0f))
        UpdateWhip(dt);
    // The witches fly: a fall left over from a frame without hovering ends, she steers along her
    // path, and she hovers whenever she is still (never once dead).
    if (IsWitch())
    {
        if (!m_hovering && GetState() == kStateFalling)
            SetState(kStateStanding);
        Fly(dt);
        SetGravity(false);
        m_hovering = GetVelocity() == vec2f(0.0f, 0.0f) && !IsInAir();
    }
    // The stroke lands with the whip animation's own event.
    if (m_whipping && GetAnimationIndex() == kAnimWhip)
        if (IAnimation* stroke = GetCurrentAnimation(); stroke && stroke->GetEvent() == String("whip"))
        {
            // Cleared before the damage goes out, so the same event is not taken for a second
            // stroke in the next frame.
            stroke->ClearEvent();
            if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
                if (auto* receiver = dynamic_cast<MsgExchange*>(enemies->FindByIdRef(m_whippedId)))
                    receiver->OnMessage(String("damage"), SimpleVariant());
        }
}

// ---- Movement ----

void Elfs::UpdateMovement()
{
    // A witch's velocity comes from Fly, so the walkers' movement step is left out for her.
    if (!IsWitch())
        AI::UpdateMovement();
}

void Elfs::UpdatePathProgress()
{
    if (!IsWitch())
    {
        AI::UpdatePathProgress();
        return;
    }
    PathContainer* path = GetPath();
    if (!path)
        return;
    const auto& points = path->GetPoints();
    BBox box = GetSizeRect();
    box.SetPosition(AI::GetPosition());
    const float size = CellSize();
    // The search starts one point behind the current index and takes the first point whose centre
    // lies in the body's box. With index 4, touching point 3 keeps the index at 4 and touching
    // point 4 makes it 5. At the last point the index stays there, so it never leaves the path.
    for (size_t i = static_cast<size_t>(std::max(GetPathIndex() - 1, 0)); i < points.size(); ++i)
    {
        if (!points[i])
            continue;
        const vec2i cell = points[i]->Cell();
        const vec2f centre((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size);
        if (!box.Contains(centre))
            continue;
        SetPathIndex(static_cast<int32_t>(i + 1 < points.size() ? i + 1 : i));
        return;
    }
}

void Elfs::Fly(float dt)
{
    const int32_t state = GetState();
    // In other states the velocity is left alone, so a witch who waits or attacks is not steered.
    if (state != kStateWalking && state != kStateClimbing)
        return;
    const PathContainer* path = GetPath();
    const vec2i next = GetTargetCell();
    const float size = CellSize();
    const vec2f centre((static_cast<float>(next.x) + 0.5f) * size, (static_cast<float>(next.y) + 0.5f) * size);
    const vec2f at = AI::GetPosition();
    const vec2f d(centre.x - at.x, centre.y - at.y);
    const float q = d.x * d.x + d.y * d.y;
    if (q > kFlightNearSq && dt > 0.0f)
    {
        const float distance = std::sqrt(q);
        // The step is capped at the distance left, so one frame cannot overshoot the centre. With
        // a speed of 100, a dt of 0.1 and 4 to go, the step is 4 instead of 10 and the speed
        // becomes 40.
        const float step = std::min(static_cast<float>(GetWalkSpeed()) * dt, distance);
        SetVelocity(vec2f(d.x / distance * step / dt, d.y / distance * step / dt));
        return;
    }
    // Near a point on the way the velocity stays as it is, and moving the index on is left to
    // UpdatePathProgress. Only at the end of the path, or without one, does she stop and leave the
    // flying states.
    const bool atLast = !path || path->GetPoints().empty() ||
                        static_cast<size_t>(GetPathIndex()) + 1 >= path->GetPoints().size() ||
                        next == path->GetTargetCell();
    if (atLast)
    {
        SetVelocity(vec2f(0.0f, 0.0f));
        ChangeState(kStatePathBroken);
    }
}

bool Elfs::IsInAir() const
{
    const vec2i own = GetCell();
    // Asks the walkers' rule by name, because the elf's own CanEnterCell lets a witch into nearly
    // every cell and could not tell ground from air.
    return !AI::CanEnterCell(own.x, own.y, false, true);
}

void Elfs::SetAnimation(int32_t index)
{
    // Only standing and the ground attack have an air counterpart; other indices go through
    // unchanged.
    if (IsWitch() && (index == kAnimStop || index == kAnimGroundAttack) && IsInAir())
    {
        const int32_t air = index == kAnimStop ? kAnimAirIdle : kAnimAirAttack;
        // A witch without her air animations keeps the ground ones rather than showing nothing.
        if (GetAnimation(air))
            index = air;
    }
    AI::SetAnimation(index);
}

bool Elfs::CanEnterCell(int32_t x, int32_t y, bool throughDoors, bool flag) const
{
    if (!IsWitch())
        return AI::CanEnterCell(x, y, throughDoors, flag);
    // While a witch attacks, the target's cell and the eight around it follow the walkers' rule
    // again. With a target at (10, 10), the cell (11, 11) has a squared distance of 2 and is
    // tested, while (12, 10) has 4 and stays open to her.
    if (flag && GetActivity() == kActivityAttack)
        if (const IEnemyBase* target = GetAttackTarget(); target && ElfCellsSq(vec2i(x, y), target->GetCell()) <= 2)
            return AI::CanEnterCell(x, y, throughDoors, flag);
    return true;
}

bool Elfs::CanClimbAt(int32_t x, int32_t y) const
{
    (void)x;
    (void)y;
    // A witch holds on anywhere in the air; the others never take to a wall.
    return IsWitch();
}

bool Elfs::HasHeadroom(const SearchNode& node) const
{
    // An elf lower than a cell fits anywhere; a taller one needs the cell above the node
    // unblocked.
    if (static_cast<float>(GetHeight()) < CellSize())
        return true;
    return !IsCellBlocked(node.node.x, node.node.y - 1, false, node.node);
}

bool Elfs::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    // A witch needs no footing here, and a node marked as free vertically needs none for walkers
    // either.
    if (IsWitch() || node.freeVertical)
        return true;
    const vec2i& n = node.node;
    const vec2i& up = neighbour;
    if (node.standable && CanEnterCell(up.x, up.y, true, true))
        return true;
    // A jump up beside an open side: from a step that came in from the side under free headroom,
    // or from a step that gives footing or a hold.
    const bool cameSideways = node.parent && node.parent->y == n.y && node.parent->x != n.x &&
                              !IsCellBlocked(node.parent->x, node.parent->y - 1, false, *node.parent);
    // The jump also needs a cell to land on beside the upper one. From (5, 8), reached from (4, 8)
    // with (4, 7) unblocked, the move up to (5, 7) is allowed if (4, 7) or (6, 7) can be entered.
    if (cameSideways || node.standable || node.climbable || node.ladder)
        return CanEnterCell(up.x - 1, up.y, false, true) || CanEnterCell(up.x + 1, up.y, false, true);
    return false;
}

bool Elfs::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    // Headroom comes before the witch's free answer, so it binds her as well; CanMoveBetween keeps
    // the same order.
    if (!HasHeadroom(node))
        return false;
    return IsWitch() || AI::IsNotHeld(neighbour, node);
}

bool Elfs::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    if (!HasHeadroom(node))
        return false;
    return IsWitch() || AI::CanMoveBetween(neighbour, node);
}

bool Elfs::CanMoveDiagonalUp(const vec2i& neighbour, const SearchNode& node) const
{
    if (!IsWitch())
        return AI::CanMoveDiagonalUp(neighbour, node);
    // A flight never cuts a corner of rock.
    const vec2i& from = node.node;
    // Both cells that touch the corner must be free. From (5, 5) to (6, 4) these are (6, 5) and
    // (5, 4).
    return HasHeadroom(node) && !IsCellBlocked(neighbour.x, from.y, false, from) &&
           !IsCellBlocked(from.x, neighbour.y, false, from);
}

bool Elfs::CanMoveDiagonalDown(const vec2i& neighbour, const SearchNode& node) const
{
    if (!IsWitch())
        return AI::CanMoveDiagonalDown(neighbour, node);
    const vec2i& from = node.node;
    // Going down from (5, 5) to (6, 6), the two corner cells are (6, 5) and (5, 6).
    return HasHeadroom(node) && !IsCellBlocked(neighbour.x, from.y, false, from) &&
           !IsCellBlocked(from.x, neighbour.y, false, from);
}

int32_t Elfs::AimAnimation(const vec2f& offset, bool targetRowAbove)
{
    const float horizontal = std::fabs(offset.x);
    const float length = std::hypot(horizontal, offset.y);
    // Shooter and target at the same point would divide by zero below, so the level aim is used.
    if (length <= 0.0f)
        return kAnimBow;
    // The angle from the horizontal, the same to the left and to the right: an offset of (3, 4)
    // has a length of 5 and gives acos(0.6), about 53 degrees. The clamp keeps a rounding error
    // from pushing the argument past 1, where acos has no result.
    const float degrees = std::acos(std::clamp(horizontal / length, 0.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
    if (degrees <= kAimLevelDegrees)
        return kAnimBow;
    return targetRowAbove ? kAnimBowUp : kAnimBowDown;
}

void Elfs::OnAnimationEvent(float dt)
{
    // A stroke goes before the aim. The first pass starts the whip animation, later passes wait
    // until it has finished and then clear m_whipping.
    if (m_whipping)
    {
        if (GetAnimationIndex() == kAnimWhip)
        {
            const IAnimation* stroke = GetCurrentAnimation();
            if (!stroke || stroke->IsFinished())
                m_whipping = false;
        }
        // Without a whip animation the stroke ends at once.
        else if (!GetAnimation(kAnimWhip))
            m_whipping = false;
        else
        {
            SetAnimation(kAnimWhip);
            PlayCurrentAnimation(false);
        }
    }
    else if (m_specialization == kArcher && GetState() == kStateAttacking)
    {
        const int32_t current = GetAnimationIndex();
        const IAnimation* playing = GetCurrentAnimation();
        // An aim that is still playing is not interrupted, so the direction is chosen anew only
        // once it has finished. The range test relies on the three bow slots lying next to each
        // other.
        const bool aiming = current >= kAnimBow && current <= kAnimBowDown && playing && !playing->IsFinished();
        if (!aiming)
        {
            const IEnemyBase* target = GetAttackTarget();
            const int32_t chosen =
                target ? AimAnimation(target->GetPosition() - GetPosition(), target->GetCell().y < GetCell().y)
                       : kAnimBow;
            // Without the chosen animation the current one stays.
            if (GetAnimation(chosen))
            {
                SetAnimation(chosen);
                PlayCurrentAnimation(true);
            }
        }
    }
    // Out of the fight an aim gives way again to the animations of the movement states, which
    // the monster's own step chooses only below the species' slots.
    else if (GetAnimationIndex() >= kAnimBow && GetAnimationIndex() <= kAnimBowDown)
        SetAnimation(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

void Elfs::UpdateLeash(float dt)
{
    IEnemyBase* target = GetAttackTarget();
    if (m_guardPoint == vec2i(0, 0) || !target ||
        !target->IsAnyTypeInRange(std::begin(kElfDwarfTypes), std::end(kElfDwarfTypes)))
        return;
    m_leashTimer += dt;
    const int64_t e = ElfCellsSq(target->GetCell(), m_guardPoint);
    const int64_t radius = m_guardRadius;
    const auto* creature = dynamic_cast<const AI*>(target);
    const bool fleeing = creature && creature->GetActivity() == kActivityFleeing;
    // Distances are measured from the guard point to the target, not to the elf. With a radius of
    // 5, a fleeing target is dropped beyond 25 squared cells, any other beyond 100, which is twice
    // the radius, and only after the leash time. ApplyDamage resets that time, so an elf under
    // attack keeps up the chase longer.
    if ((e > radius * radius && fleeing) || (e > 4 * radius * radius && m_leashTimer > kLeashSeconds))
        ClearTarget();
}

void Elfs::UpdateWhip(float dt)
{
    m_whipTimer -= dt;
    if (m_whipTimer > 0.0f)
        return;
    // Rearmed before the checks below, so a slave who is out of place now gets the next look in 2
    // to 4 seconds.
    m_whipTimer = 2.0f + 2.0f * Random::Float();
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    IEnemyBase* slave = enemies ? enemies->FindByIdRef(m_slaveId) : nullptr;
    if (!slave || !slave->IsAlive())
    {
        // Dropping the id ends the tie: Update stops calling this step, and Think lets the
        // spearman wander like an elf without a slave.
        m_slaveId = 0;
        return;
    }
    const auto* body = dynamic_cast<const AI*>(slave);
    const int32_t state = body ? body->GetState() : kStateStanding;
    const vec2i at = slave->GetCell();
    const vec2i own = GetCell();
    // The slave must be in the same row, at most two cells away, and standing or working. One that
    // is not an AI counts as standing.
    if (at.y != own.y || (state != kStateStanding && state != kStateWorking) || std::abs(at.x - own.x) > 2)
        return;
    SetVelocity(vec2f(0.0f, 0.0f));
    SetFacing(at.x < own.x ? -1 : 1);
    m_whipping = true;
    // The victim is noted apart from m_slaveId because the damage goes out later, when Update sees
    // the animation's event.
    m_whippedId = m_slaveId;
    const int32_t previous = GetState();
    // The three tasks go in front of whatever is queued: stand, wait 2.5 s, then return to the
    // state read just before. The older tasks follow after them.
    BeginFrontInsert();
    Add(new AI_TaskSetState(this, GetActivity(), kStateStanding));
    Add(new AI_TaskWait(2.5f));
    Add(new AI_TaskSetState(this, GetActivity(), previous));
    EndFrontInsert();
    CommitFrontInsert();
}

void Elfs::Die()
{
    // The slave is told of its freedom before the monster's own death step runs.
    if (m_specialization == kSpearman && m_slaveId != 0)
        if (const EnemyManager* enemies = EnemyManager::InstanceIfExists())
            if (auto* receiver = dynamic_cast<MsgExchange*>(enemies->FindByIdRef(m_slaveId)))
                receiver->OnMessage(String("you_free"), SimpleVariant());
    Monster::Die();
}

// ---- Messages ----

void Elfs::OnMessage(const String& message, const SimpleVariant& value)
{
    const std::string name(message.c_str());
    if (name == "hold")
    {
        m_held = true;
        m_holdCell = GetCell();
    }
    else if (name == "slave")
        m_slaveId = value.AsUInt64(0);
    else if (name == "TempleGuardian")
    {
        SetLifeTime(-1.0f);
        // A guard point other than (0, 0) switches on the guard rules in FindTarget and
        // UpdateLeash.
        m_guardPoint = GetCell();
        m_guardRadius = kGuardRadius;
    }
    else
        Monster::OnMessage(message, value);
}

// ---- Attackable answers ----

bool Elfs::CanAttack(const IEnemyBase* other) const
{
    return other && other != static_cast<const IEnemyBase*>(this) && !other->IsType(kTypeElf) &&
           other->GetSide() != kClanIndependent;
}

void Elfs::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    // Any hit restarts the leash time, even one without an attacker.
    m_leashTimer = 0.0f;
    Monster::ApplyDamage(attacker, damage, kind);
    // Tested after the monster has taken the damage, since the blow may have finished the elf.
    if (!attacker || attacker == static_cast<IEnemyBase*>(this) || IsGone())
        return;
    IEnemyBase* target = GetAttackTarget();
    // A fighting elf changes its target only for a strictly nearer attacker. With the target at a
    // squared distance of 9, an attacker at 4 takes over and one at 9 does not.
    if (GetActivity() == kActivityAttack && target &&
        (attacker == target || ElfCellsSq(GetCell(), attacker->GetCell()) >= ElfCellsSq(GetCell(), target->GetCell())))
        return;
    if (IsRememberedAttacker(attacker))
        return;
    SetAttackTarget(attacker);
    SetActivity(kActivityAttack);
    Engage();
}

size_t Elfs::WriteNetState(uint8_t* buffer, size_t size) const
{
    // A buffer that is too small gets nothing at all, and the result 0 says so. ReadNetState
    // depends on the same layout: hold cell at 0 and 4, home cell at 8 and 12.
    if (!buffer || size < kSyncBytes)
        return 0;
    PutInt(buffer, m_holdCell.x);
    PutInt(buffer + 4, m_holdCell.y);
    PutInt(buffer + 8, m_homeCell.x);
    PutInt(buffer + 12, m_homeCell.y);
    return kSyncBytes;
}

bool Elfs::ReadNetState(const uint8_t* data, size_t size)
{
    if (!data || size < kSyncBytes)
        return false;
    m_holdCell = vec2i(TakeInt(data), TakeInt(data + 4));
    m_homeCell = vec2i(TakeInt(data + 8), TakeInt(data + 12));
    // The hold flag is not sent; a hold cell other than (0, 0) stands for it. A zero cell leaves
    // the flag as it was.
    if (m_holdCell != vec2i(0, 0))
        m_held = true;
    return true;
}

// ---- Fighting ----

IEnemyBase* Elfs::FindTarget()
{
    // Reset before the early returns, so no count from an earlier search is left behind.
    SetCandidateCount(0);
    if (GetHostility() != kHostile)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const vec2i own = GetCell();
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    const int64_t guardSq = static_cast<int64_t>(m_guardRadius) * m_guardRadius;
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || object == static_cast<IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        // A tamed yeti is judged by its hostility alone and is skipped only when neutral. Anything
        // else must be hostile or on the colony's side, and elves and gargoyles are passed over.
        if (object->IsType(kTypeTamedYeti))
        {
            if (object->GetHostility() == kNeutral)
                continue;
        }
        else if (object->IsType(kTypeElf) || object->IsType(kTypeGargoyle) ||
                 (object->GetHostility() != kHostile && object->GetSide() != kClanColony))
            continue;
        if (IsRememberedAttacker(object))
            continue;
        const vec2i at = object->GetCell();
        const int64_t d = ElfCellsSq(at, own);
        // The radius is exclusive: with 8, a target at a squared distance of 64 is already out. A
        // direct neighbour, at distance 1, needs no line of sight.
        if (d >= radiusSq || (d != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y})))
            continue;
        // A guard ignores these two types outside its guard radius; other enemies are still taken
        // wherever it sees them.
        if (m_guardPoint != vec2i(0, 0) && object->IsAnyType({1, 0x8C22}) && ElfCellsSq(at, m_guardPoint) > guardSq)
            continue;
        ++candidates;
        // The strict comparison keeps the first of several equally near objects.
        if (d < bestDistance)
        {
            best = object;
            bestDistance = d;
        }
    }
    SetCandidateCount(candidates);
    return best;
}

void Elfs::PlayBattleSound()
{
    IEnemyBase* target = GetAttackTarget();
    // The battle sound plays once per target, however often this is called while the target stays
    // the same.
    if (target == m_soundTarget)
        return;
    m_soundTarget = target;
    PlaySoundHere(String("battle"));
}

void Elfs::Engage()
{
    IEnemyBase* target = GetAttackTarget();
    // An elf that is attacking and still has tasks keeps its plan, so repeated calls do not
    // rebuild the path. Once the queue is empty, the next call plans again.
    if (!target || (!IsEmpty() && GetActivity() == kActivityAttack))
        return;
    SetActivity(kActivityAttack);
    // A provisional state; the branches that stand or shoot at once replace it.
    SetState(kStateWaitingForPath);
    const vec2i own = GetCell();
    const vec2i at = target->GetCell();
    const int64_t d = ElfCellsSq(own, at);
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    if (m_specialization == kWitch)
    {
        AI_TaskManagerV2::Clear();
        auto* approach = new AI_TaskGoto(this, new FlyPath(this, new PathContainer()), at, kActivityAttack, 3);
        // When no way to the target is found, she turns back to the crystal.
        approach->SetOnPathFailed(new Container<Elfs, void()>(this, &Elfs::FlyHome));
        Add(approach);
        return;
    }
    if (m_specialization == kArcher && d <= radiusSq)
    {
        const bool sight = HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y});
        if (MustRetreat(d, sight))
        {
            SetActivity(kActivityAttack);
            // An archer at its hold cell does not give ground and goes on to shoot from where it
            // stands.
            if (!IsHoldingAtHoldCell())
            {
                AI_TaskManagerV2::Clear();
                // The product is made in 64 bits and capped before it is narrowed: a radius of 216
                // gives 46656 times 46656, or 2176782336, which no longer fits an int32_t.
                const int64_t band = radiusSq * radiusSq;
                auto* retreat =
                    new AI_TaskGoto(this,
                                    new PathFrostlingRetreat(this, new PathContainer(), target, 4,
                                                             static_cast<int32_t>(std::min<int64_t>(band, INT32_MAX))),
                                    vec2i(0, 0), kActivityAttack, 1);
                retreat->SetOnDone(new Container<Elfs, void()>(this, &Elfs::OnTaskDone));
                Add(retreat);
                // Queued behind the retreat, so shooting starts only after that task.
                Add(new AI_TaskSetState(this, kActivityAttack, kStateAttacking));
                return;
            }
        }
        SetState(kStateAttacking);
        PlayBattleSound();
        return;
    }
    // An elf at its hold cell does not go after the target. An archer gets here only when the
    // target is beyond its radius.
    if (IsHoldingAtHoldCell())
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    AI_TaskManagerV2::Clear();
    SetActivity(kActivityAttack);
    // The path leads to the cell the target has now; if it moves on, a later call has to plan
    // again.
    auto* approach = new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), at, kActivityAttack, 3);
    approach->SetOnDone(new Container<Elfs, void()>(this, &Elfs::OnTaskDone));
    Add(approach);
    Add(new AI_TaskSetState(this, kActivityAttack, kStateAttacking));
}

void Elfs::OnTaskDone() { PlayBattleSound(); }

void Elfs::FlyHome()
{
    CancelRequests();
    const ItemEntity* home = ElfHome(GetWorld());
    if (!home)
        return;
    const vec2i cell = home->GetCellPos();
    // The goal is scattered around the crystal, at its row or above it, since rows count
    // downwards.
    const vec2i goal(cell.x + Random::Int(6) - 3, cell.y - Random::Int(7));
    auto* flight = new AI_TaskGoto(this, new FlyPath(this, new PathContainer()), goal, kActivityWalkTo, 1);
    flight->SetOnDone(new Container<Elfs, void()>(this, &Elfs::OnTaskDone));
    Add(flight);
}

void Elfs::Strike()
{
    IEnemyBase* target = GetAttackTarget();
    // Spearmen and witches, and an archer who has lost its target, use the monster's own strike.
    if (m_specialization != kArcher || !target)
    {
        Monster::Strike();
        return;
    }
    // A larva is woken before the arrow is launched, whether or not it will hit.
    if (target->IsType(kTypeLarva))
        if (auto* receiver = dynamic_cast<MsgExchange*>(target))
            receiver->OnMessage(String("wake"), SimpleVariant());
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // Without a world or the arrow resource the index is -1 and no shot is made, but the next step
    // is still planned below.
    const int32_t arrow = world ? world->FindResourceIndex(HashString(kArrowResource)) : -1;
    if (arrow >= 0)
    {
        MissileWeapon::Launch launch;
        launch.shooter = this;
        launch.from = GetBonePoint(String("bow_handle"));
        launch.to = target->GetPosition();
        launch.ammunition = arrow;
        launch.damage = GetAttack();
        launch.size = 40;
        launch.elevation = -0.02f;
        launch.hitChance = kArrowHitChance;
        launch.fullAccuracyCells = GetRadius();
        if (MissileWeapon::Fire(launch))
            PlaySoundHere(String("bow"));
    }
    // Asked after every shot, so that an archer with an empty queue can retreat, shoot again or
    // follow as the distance now demands.
    Engage();
}

// ---- The think step ----

void Elfs::Think()
{
    const int32_t activity = GetActivity();
    // Idle plans are made only with an empty queue and never during a fight, a flight from danger
    // or an escape.
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping)
        return;
    const vec2i own = GetCell();
    if (m_specialization == kWitch)
    {
        // The guard point serves as the goal when there is no crystal. With neither, the witch
        // only idles.
        vec2i goal = m_guardPoint;
        if (const ItemEntity* home = ElfHome(GetWorld()))
            goal = vec2i(home->GetCellPos().x + Random::Int(4) - 2, home->GetCellPos().y - Random::Int(5));
        if (goal != vec2i(0, 0))
        {
            // Beyond six cells (36 squared) she always heads back; nearer, only about one time in
            // ten, and otherwise she drifts freely.
            if (Random::Float() < 0.1f || ElfCellsSq(goal, own) > 36)
                Add(new AI_TaskGoto(this, new FlyPath(this, new PathContainer()), goal, kActivityWalkTo, 1));
            else
                Add(new AI_TaskGoto(this,
                                    new PathFlyFree(this, new PathContainer(), 6, 8, vec2i(0, 0), 25,
                                                    180.0f - static_cast<float>(Random::Range(0, 360))),
                                    vec2i(0, 0), kActivityWalkTo, 1));
        }
    }
    else if (m_specialization == kSpearman && m_slaveId != 0)
    {
        const EnemyManager* enemies = EnemyManager::InstanceIfExists();
        // Only a slave more than four cells away is followed, to a cell about two cells from it.
        // The return leaves out the pause, so the distance is checked again as soon as the walk is
        // over.
        if (const IEnemyBase* slave = enemies ? enemies->FindByIdRef(m_slaveId) : nullptr;
            slave && ElfCellsSq(slave->GetCell(), own) > 16)
        {
            Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), FindFreeCellNear(slave->GetCell(), 2),
                                kActivityWalkTo, 1));
            return;
        }
    }
    else if (Random::Float() < 0.1f)
        Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), m_homeCell, kActivityWalkTo, 1));
    else
    {
        // The second factor is -1 or 1 and picks the side: a range of 5 becomes -5 or 5.
        const int32_t reach = Random::Range(4, 8) * (Random::Int(2) * 2 - 1);
        Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), reach), vec2i(0, 0), kActivityWalkTo, 1));
    }
    // Queued behind the movement chosen above, which gives a pause of 2 to 4 seconds before the
    // next plan.
    Add(new AI_TaskIdle(this, 2.0f + 2.0f * Random::Float()));
}

vec2i Elfs::FindFreeCellNear(const vec2i& cell, int32_t distance) const
{
    // A bounded search: the cells near the start are enough for the short distances asked.
    constexpr size_t kSearchLimit = 512;
    // Breadth first from the start, so the cell found is among those with the fewest steps. With a
    // distance of 2 the limit is 4: (2, 0) away qualifies, while (1, 1) away has only 2.
    const int64_t wanted = static_cast<int64_t>(distance) * distance;
    std::deque<vec2i> open{cell};
    std::set<std::pair<int32_t, int32_t>> seen{{cell.x, cell.y}};
    while (!open.empty() && seen.size() < kSearchLimit)
    {
        const vec2i at = open.front();
        open.pop_front();
        if (ElfCellsSq(at, cell) >= wanted && CanEnterCell(at.x, at.y, false, true))
            return at;
        for (const vec2i step : {vec2i(1, 0), vec2i(-1, 0), vec2i(0, 1), vec2i(0, -1)})
        {
            const vec2i next(at.x + step.x, at.y + step.y);
            // The cell is marked before it is tested, so a blocked one is not tested again.
            // Blocked cells therefore count towards the search limit too.
            if (seen.insert({next.x, next.y}).second && CanEnterCell(next.x, next.y, false, true))
                open.push_back(next);
        }
    }
    // With nothing suitable in reach the start cell itself is returned, even if it cannot be
    // entered.
    return cell;
}

// ---- The witch spawner ----

void Elfs::UpdateSpawning(float dt)
{
    if (GameSession::IsNetworkPeerWithoutLobby() || !GameSession::IsBiome())
        return;
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // At the limit the timer stands still, so after a witch is gone the time that was left runs on
    // from there.
    if (!level || level->GetPlanetIndex() != kElfPlanetIndex || s_witchCount >= kWitchLimit)
        return;
    s_witchTimer -= dt;
    if (s_witchTimer > 0.0f)
        return;
    // Rearmed before the crystal is looked up, so without one the next try comes a full period
    // later. The count is not touched here; the new witch adds herself in LoadParams.
    s_witchTimer = kWitchPeriod;
    MonstersManager* creatures = MonstersManager::InstanceIfExists();
    const ItemEntity* home = ElfHome(CurrentWorld);
    if (creatures && home)
        creatures->CreateCreature(String(kWitchKind), home->GetCellPos(), true, nullptr);
}

// ---- Saving ----

void Elfs::SaveState(IByteStream& stream)
{
    // LoadOwnFields reads these values in exactly this order, ahead of the monster's record. A new
    // field needs the same place in both and a version check on reading.
    FileUtils::WriteRaw8(stream, m_held ? 1 : 0);
    FileUtils::WriteInt(stream, m_holdCell.x);
    FileUtils::WriteInt(stream, m_holdCell.y);
    FileUtils::WriteRaw64(stream, m_slaveId);
    FileUtils::WriteRaw8(stream, m_whipping ? 1 : 0);
    FileUtils::WriteRaw64(stream, m_whippedId);
    FileUtils::WriteInt(stream, m_homeCell.x);
    FileUtils::WriteInt(stream, m_homeCell.y);
    FileUtils::WriteFloat32(stream, m_whipTimer);
    FileUtils::WriteInt(stream, m_guardPoint.x);
    FileUtils::WriteInt(stream, m_guardPoint.y);
    FileUtils::WriteInt(stream, m_guardRadius);
    Monster::SaveState(stream);
}

// The elf's fields come first, and a failure there skips the monster's record.
bool Elfs::LoadState(IByteStream& stream) { return LoadOwnFields(stream) && Monster::LoadState(stream); }

bool Elfs::LoadOwnFields(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    uint8_t held = 0;
    vec2i hold(0, 0);
    uint64_t slave = 0;
    uint8_t whipping = 0;
    uint64_t whipped = 0;
    vec2i home(0, 0);
    float timer = 0.0f;
    // These two start from the present values, so a file without them leaves the guard as it is.
    vec2i guard = m_guardPoint;
    int32_t radius = m_guardRadius;
    if (!FileUtils::ReadRaw8(stream, held) || !FileUtils::ReadInt(stream, hold.x) ||
        !FileUtils::ReadInt(stream, hold.y) || !FileUtils::ReadId64(stream, slave, version) ||
        !FileUtils::ReadRaw8(stream, whipping) || !FileUtils::ReadId64(stream, whipped, version) ||
        !FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y) ||
        !FileUtils::ReadFloat32(stream, timer))
        return false;
    // Point and radius each have a version check of their own, as a file may hold the one without
    // the other.
    if (version >= SaveVersion::kElfGuardPoint &&
        (!FileUtils::ReadInt(stream, guard.x) || !FileUtils::ReadInt(stream, guard.y)))
        return false;
    if (version >= SaveVersion::kElfGuardRadius && !FileUtils::ReadInt(stream, radius))
        return false;
    // Members are assigned only after every read has succeeded, so a cut-off record does not leave
    // these fields half loaded.
    m_held = held != 0;
    m_holdCell = hold;
    m_slaveId = slave;
    m_whipping = whipping != 0;
    m_whippedId = whipped;
    m_homeCell = home;
    m_whipTimer = timer;
    m_guardPoint = guard;
    m_guardRadius = radius;
    return true;
}
