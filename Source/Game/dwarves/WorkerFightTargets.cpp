// The dwarf's fighting routines: target choice, engaging and closing in, the courage tests, the damage
// formula, the weapon in hand and the attack stance. The blow itself, shots, casts and the comrade
// to heal are in WorkerFightAttack.cpp.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/dwarves/FoeCell.h"
#include "Source/Game/dwarves/WorkerFightSupport.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/MathUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Classic creatures are indexed under this layer bit.
constexpr uint32_t kFightCreatureMask = 8;
// The classes of the attackable interface.
constexpr int32_t kClassFighter = 2;
constexpr int32_t kClassHidden = 4;
constexpr int32_t kClassPassive = 8;
constexpr int32_t kClassGhost = 16;

// The attackable side of a game object: the object itself, else its first behaviour that is one.
IEnemyBase* FightAttackable(GameObject* object) { return IEnemyBase::Of(object); }

// The creatures of the index within the radius (cells) of the cell; the list is reused.
QuadTrees::QuadTree::PointList& FightCreaturesNear(const vec2i& cell, float radius)
{
    static QuadTrees::QuadTree::PointList found;
    found.clear();
    GameObjectManager::GetQuadTree()->QueryCellRadius(cell, radius, found, kFightCreatureMask);
    return found;
}

GameObject* FightOwnerOf(QuadTrees::IQuadTreePoint* point)
{
    auto* transform = dynamic_cast<Transform*>(point);
    return transform ? transform->GetOwner() : nullptr;
}

// A hostile fighter: a live creature of class 2 that is no dwarf.
IEnemyBase* FightHostileFighter(GameObject* object)
{
    if (!object || dynamic_cast<Worker*>(object))
        return nullptr;
    IEnemyBase* enemy = FightAttackable(object);
    if (!enemy || !enemy->IsAlive() || enemy->GetKind() != kClassFighter ||
        !enemy->IsType(IEnemyBase::kCategoryCreature))
        return nullptr;
    return enemy;
}

bool FightIsMarkedAnimal(const IEnemyBase* target)
{
    return target && target->IsMarked() && target->IsAlive() && target->GetKind() == kClassPassive &&
           !target->IsType(IEnemyBase::kCategoryBuilding);
}
} // namespace

// The dwarf's in-siege test of a cell: always true outside siege mode.
bool Worker::IsCellAllowed(const vec2i& cell) const
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager || !manager->IsSiegeMode())
        return true;
    return manager->IsShelterCell(CellPos{cell.x, cell.y});
}

// False in a timed idle (activity 29) unless answering a horn, and while a click path is
// requested.
bool Worker::CanFight() { return m_fight.CanFight(); }

// False for an object of the colony's side that is not a dwarf; true otherwise.
bool Worker::CanKeepTarget(IEnemyBase* target) const
{
    if (!Battle::CanKeepTarget(target))
        return false;
    const bool dwarf =
        target->IsType(kTypeDwarf) || target->IsType(kTypeOpposingDwarf) || target->IsType(kTypeAlliedDwarf);
    return dwarf || target->GetSide() != 1;
}

void Worker::WakeForCombat() { WakeUp(); }

int32_t Worker::CountAttackersOf(const IEnemyBase* target)
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager || !target)
        return 0;
    int32_t count = 0;
    for (Worker* dwarf : manager->GetWorkers())
        if (!dwarf->IsOutOfPlay() && dwarf->GetActivity() == kActivityFight && dwarf->GetAttackTarget() == target)
            ++count;
    return count;
}

IEnemyBase* Worker::FindTarget()
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (IsSteered() || m_record.moveMode == 5 || m_record.moveMode == 9 || state == kStateCentring ||
        activity == kActivitySleep || activity == kActivityEatItem)
        return nullptr;
    if (activity == kActivityBuild && state == kStateCrafting && m_record.task &&
        m_record.task->GetType() == CharTask::kReplace)
        return nullptr;
    const vec2i here = GetOccupiedCell();
    if (!IsCellAllowed(here))
        return nullptr;
    // Held up by a ledge over a cell it cannot stand in (where a wall climb ends, or over a gap):
    // the dwarf is still climbing. It takes no target until it has stepped onto firm ground, for
    // waiting there for its path to the foe would drop it off the ledge and back down.
    if (const vec2i at = GetPositionCell();
        HasPlatform() && GetPlatformCell() == at && !CanEnterCell(at.x, at.y, true, true))
        return nullptr;
    World* world = FightWorld(*this);
    const int32_t radius = GameSession::IsBiome() ? 3 : GetRadius();
    m_fight.visibleEnemies = 0;
    AIManager* manager = AIManager::InstanceIfExists();

    IEnemyBase* best = nullptr;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    auto consider = [&](IEnemyBase* c) {
        if (!c || c == static_cast<IEnemyBase*>(this) || c->IsType(kTypeAlliedDwarf) || !c->IsAlive() ||
            !c->IsType(kCategoryAttackable) || c->GetSide() == 1 || IsRememberedAttacker(c))
            return;
        const bool marked = c->IsMarked();
        const int32_t kind = c->GetKind();
        if (!marked && (kind == kClassHidden || kind == kClassPassive))
            return;
        if (marked && FightIsMarkedAnimal(c))
        {
            // One hunter per animal: the idle dwarf nearest to it, or the dwarf already on it.
            if (c->GetHunterCount() != 0 || !manager)
                return;
            const Worker* nearest = nullptr;
            int64_t nearestDistance = std::numeric_limits<int64_t>::max();
            for (Worker* dwarf : manager->GetWorkers())
            {
                if (dwarf->IsOutOfPlay())
                    continue;
                if (dwarf != this && (dwarf->GetAttackTarget() == c || dwarf->GetHuntTarget() == c))
                    return;
                const bool idle = (dwarf->GetActivity() == kActivityNone || dwarf->GetActivity() == kActivityChat) &&
                                  dwarf->GetState() == kStateStanding;
                if ((dwarf == this && GetHuntTarget() == c) || idle)
                {
                    const int64_t d = FightCellDistSq(dwarf->GetOccupiedCell(), FoeCellOf(c));
                    if (d < nearestDistance)
                    {
                        nearestDistance = d;
                        nearest = dwarf;
                    }
                }
            }
            if (nearest != this)
                return;
        }
        if (marked && c->IsType(kTypeYak) && manager)
        {
            int32_t hunters = 0;
            for (Worker* dwarf : manager->GetWorkers())
                if (!dwarf->IsOutOfPlay() && dwarf->GetAttackTarget() == c)
                    ++hunters;
            if (hunters > 2)
                return;
        }
        int64_t d = FightCellDistSq(FoeCellOf(c), here);
        bool accepted = d < 1 || (marked && GetState() != kStateSleeping && WantsToAttack(c));
        if (!accepted)
            accepted = d <= static_cast<int64_t>(radius) * radius && world &&
                       HasPointLineOfSight(world, GetExactPosition(), FightPositionOf(c), 10.0f);
        if (!accepted || (c->IsType(kTypeGhost) && d >= 5))
            return;
        if (marked)
            d -= 20;
        ++m_fight.visibleEnemies;
        if (d < bestDistance)
        {
            bestDistance = d;
            best = c;
        }
    };
    for (QuadTrees::IQuadTreePoint* point : FightCreaturesNear(here, static_cast<float>(radius)))
        consider(FightAttackable(FightOwnerOf(point)));
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        for (IEnemyBase* entry : enemies->GetActive())
            if (entry->IsMarked())
                consider(entry);
    if (!best)
        return nullptr;

    // A fighter interrupts a hunt.
    if (IEnemyBase* current = GetAttackTarget();
        current && current->GetKind() != kClassFighter && best->GetKind() == kClassFighter)
    {
        Battle::ClearTarget();
        AbortTask();
    }
    best->AddSelection();
    const VoduvResource* product = m_record.task ? VoduvResource::Get(m_record.task->placeResource) : nullptr;
    if (activity == kActivityBuild && !(product && product->itemClass == VoduvResource::kClassWeapon))
    {
        // A working dwarf only fights what stands in its way, unless it builds a weapon.
        const vec2i at = FoeCellOf(best);
        if (at == here)
            return best;
        const PathContainer* path = GetPath();
        if (path)
        {
            const auto& points = path->GetPoints();
            for (size_t i = static_cast<size_t>(std::max(0, GetPathIndex() - 1)); i < points.size(); ++i)
                if (points[i]->Cell() == at)
                    return best;
        }
        return nullptr;
    }
    return best;
}

bool Worker::WantsToAttack(IEnemyBase* c)
{
    if (!c || c->IsType(kTypeWorm))
        return false;
    const bool creature = c->IsType(kCategoryCreature);
    if ((creature && (c->GetKind() == kClassPassive || c->GetKind() == kClassGhost)) || m_fight.alwaysEngage)
        return true;
    const int32_t activity = GetActivity();
    // Busy with another fight, a flight or a passage through a portal.
    const bool free = activity != kActivityFight && activity != kActivityFleeing && !m_move.teleportPortal;
    const bool bigger = c->GetSide() == 2 && creature && GetBodySize() < c->GetBodySize();
    const bool healthy = m_health > GetAttackHealth() || (bigger && m_health > GetFatalAttackHealth());
    if (free && healthy)
        return true;
    const bool brave = IsBraveEnough(c);
    if (!brave && m_record.bed)
        m_record.cooldowns[0] = 0.0f;
    return brave;
}

bool Worker::ShouldRetreat(IEnemyBase* t) { return m_fight.ShouldRetreat(t); }

bool Worker::IsBraveEnough(IEnemyBase* c) const
{
    const VoduvResource* weapon = VoduvResource::Get(ChooseBestItem(Prop_attack));
    if (!weapon || !c)
        return false;
    if (weapon->HasProperty(Prop_missile))
        return m_health > 0.2f * m_maxHealth;
    const vec2i at = FoeCellOf(c);
    float perSecond = 0.0f;
    for (QuadTrees::IQuadTreePoint* point : FightCreaturesNear(at, 2.0f))
        if (IEnemyBase* hostile = FightHostileFighter(FightOwnerOf(point));
            hostile && FightCellDistSq(FoeCellOf(hostile), at) <= 4 && hostile->GetAttackInterval() > 0.0f)
            perSecond += hostile->GetAttackDamage() / hostile->GetAttackInterval();
    if (perSecond == 0.0f)
    {
        perSecond = c->GetAttackDamage();
        if (perSecond == 0.0f && c->GetKind() == kClassFighter)
            return false;
    }
    int32_t allies = 0;
    if (AIManager* manager = AIManager::InstanceIfExists())
        for (Worker* dwarf : manager->GetWorkers())
            if (dwarf != this && dwarf->IsAlive() && FightCellDistSq(dwarf->GetOccupiedCell(), GetOccupiedCell()) <= 4)
                ++allies;
    return m_fight.DaresFight(ComputeAttackDamage(c, weapon, m_record.baseAttack), perSecond, c->GetHealth(), allies);
}

bool Worker::IsGroupLosing() const
{
    if (ChooseBestItem(Prop_attack) < 0)
        return false;
    float hostileDamage = 0.0f;
    float hostileHealth = 0.0f;
    std::vector<const IEnemyBase*> hostiles;
    for (QuadTrees::IQuadTreePoint* point : FightCreaturesNear(GetOccupiedCell(), 4.0f))
        if (IEnemyBase* hostile = FightHostileFighter(FightOwnerOf(point));
            hostile && FightCellDistSq(FoeCellOf(hostile), GetOccupiedCell()) <= 16)
        {
            hostiles.push_back(hostile);
            if (hostile->GetAttackInterval() > 0.0f)
                hostileDamage += hostile->GetAttackDamage() / hostile->GetAttackInterval();
            hostileHealth += hostile->GetHealth();
        }
    float fighterDamage = 0.0f;
    float fighterHealth = 0.0f;
    float factors = 0.0f;
    int32_t fighters = 0;
    if (AIManager* manager = AIManager::InstanceIfExists())
        for (Worker* dwarf : manager->GetWorkers())
        {
            const IEnemyBase* target = dwarf->GetAttackTarget();
            if (!dwarf->IsAlive() || dwarf->GetActivity() != kActivityFight ||
                std::find(hostiles.begin(), hostiles.end(), target) == hostiles.end())
                continue;
            const VoduvResource* weapon = VoduvResource::Get(dwarf->ChooseBestItem(Prop_attack));
            const float blow =
                dwarf->ComputeAttackDamage(const_cast<IEnemyBase*>(target), weapon, dwarf->m_record.baseAttack);
            if (dwarf->GetAttackInterval() > 0.0f)
                fighterDamage += blow / dwarf->GetAttackInterval();
            fighterHealth += dwarf->m_health;
            factors += dwarf->GetDamageTakenFactor();
            ++fighters;
        }
    if (fighters == 0 || fighterDamage <= 0.0f)
        return false;
    const float theirs = (factors / static_cast<float>(fighters)) * hostileDamage;
    if (theirs <= 0.0f)
        return false;
    return hostileHealth / fighterDamage >= 1.5f * fighterHealth / theirs;
}

// Stores the held weapon; a dwarf of this machine in a networked game sends message 30.
void Worker::SetHeldWeapon(int32_t resource)
{
    m_record.heldWeapon = resource;
    SendHeldWeapon();
}

void Worker::UpdateHeldItem()
{
    int32_t held = m_record.heldWeapon;
    if (GetActivity() == kActivityFight)
    {
        held = ChooseBestItem(Prop_attack);
        m_fight.rangedStance = VoduvResource::HasProperty(held, Prop_missile) ? 1 : 0;
    }
    else if (GetActivity() == kActivityDig)
        held = -1;
    if (held == -1 && m_record.task)
    {
        const ItemEntity* target = m_record.task->GetEntity();
        held = ChooseTool(m_record.task->removeBlock != -1 ? m_record.task->removeBlock
                          : target                         ? target->GetResource()
                                                           : -1);
    }
    SetHeldWeapon(held);
}

bool Worker::ClearTarget()
{
    IEnemyBase* target = GetAttackTarget();
    if (target)
    {
        target->SetMissCount(0);
        if (FightIsMarkedAnimal(target))
            return false;
    }
    Battle::ClearTarget();
    SetActivity(kActivityNone);
    SetState(kStateStanding);
    m_fight.alwaysEngage = 0;
    return true;
}

void Worker::RequestPathTo(const vec2i& cell)
{
    Ref<PathContainer> container(new PathContainer());
    Ref<PathMaker> maker(new PathWorker(this, container.Get(), kPathTime));
    if (PathInstance* request = AddRequest(maker.Get(), GetOccupiedCell(), cell, PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool found, PathMaker& search) { OnEscapeCellPathFound(found, search); };
    }
}

void Worker::StrikeStance()
{
    SetPath(nullptr);
    AbortTask();
    SetActivity(kActivityFight);
    SetState(kStateWalking);
}

void Worker::EngageTarget()
{
    if (GetState() == kStateClimbing || GetActivity() == kActivityFleeing || IsHeld())
        return;
    SetPushVelocity(vec2f(0.0f, 0.0f));
    m_fight.rangedStance = 0;
    m_record.castReady = 0;
    CancelRequests();
    IEnemyBase* target = GetAttackTarget();
    if (!target || target->IsType(kTypeDwarf) || target->IsType(kTypeAlliedDwarf))
        return;
    if (FightIsMarkedAnimal(target) && !GetHuntTarget())
        m_fight.StartHunt(target, FoeCellOf(target));
    if (GetHuntTarget() != target)
        ClearHuntTarget();
    SetPath(nullptr);
    World* world = FightWorld(*this);
    const vec2i targetCell = FoeCellOf(target);
    if (!world || !world->IsInside(targetCell.x, targetCell.y))
    {
        Battle::ClearTarget();
        return;
    }
    SetHeldWeapon(ChooseBestItem(Prop_attack));
    if (m_record.heldWeapon < 0 && m_record.monkKind == kMonkNone)
    {
        // An unarmed dwarf does not fight.
        SetActivity(kActivityNone);
        return;
    }
    VoduvResource* weapon = VoduvResource::Get(m_record.heldWeapon);
    if (weapon && weapon->HasProperty(Prop_missile))
    {
        m_fight.rangedStance = 1;
        if (weapon->HasProperty(Prop_magic_staff))
        {
            // A staff casts from afar only with a spell chosen; a staff that makes its own charge
            // gets one for a later fight, and without a spell the dwarf closes in.
            m_fight.rangedStance = ChooseSpell(weapon, 1.0f) ? 1 : 0;
            if (!m_fight.rangedStance && weapon->HasProperty(Prop_add_res))
                if (VoduvResource* charge =
                        VoduvResource::FindByName(HashString(weapon->properties.GetString(Prop_add_res)));
                    charge && charge->GetStockCount() == 0)
                    charge->ChangeStock(1, true);
            if (m_record.healTimer <= 0.0f)
                m_record.healTimer = 5.0f;
            m_record.castReady = 1;
        }
    }
    // The attack cycle keeps a shooter's target at any distance and lets a melee fighter's go
    // once it is out of reach.
    SetRanged(m_fight.rangedStance != 0);
    if (m_fight.rangedStance)
    {
        AbortTask();
        SetActivity(kActivityFight);
        PositionForShot();
    }
    else
    {
        const float size = static_cast<float>(world->GetCellSize());
        const vec2f here = GetExactPosition();
        const vec2f there = FightPositionOf(target);
        const vec2f delta = there - here;
        const float d = delta.x * delta.x + delta.y * delta.y;
        if (d <= size * size && targetCell.y == GetOccupiedCell().y)
        {
            StrikeStance();
            return;
        }
        if (CanEnterCell(targetCell.x, targetCell.y, true, true))
            RequestPathTo(targetCell);
        else if (CanEnterCell(targetCell.x, GetOccupiedCell().y, true, true))
            RequestPathTo(vec2i(targetCell.x, GetOccupiedCell().y));
    }
    if (AllDone())
    {
        // Nothing could be planned: the target is out of reach for now.
        IEnemyBase* hunt = GetHuntTarget();
        if (hunt && FoeCellOf(hunt) == m_fight.huntCell)
            m_fight.huntRetries = 0;
        if (hunt && hunt == target && m_fight.huntRetries < 15)
        {
            RememberAttacker(target, 1.0f);
            ++m_fight.huntRetries;
            Battle::ClearTarget();
        }
        else
        {
            const Config* config = Config::InstanceIfExists();
            const float again = config ? config->doagaintime : 0.0f;
            RememberAttacker(target, GetState() == kStateTimedWork ? 2.0f * again : kKeepUntilMoved);
            Battle::ClearTarget();
            ClearHuntTarget();
        }
        return;
    }
    if (GetHuntTarget() == target)
        m_fight.huntRetries = 0;
    AbortTask();
    SetActivity(kActivityFight);
    SetState(kStateWaitingForPath);
}

void Worker::ApproachTarget()
{
    IEnemyBase* target = GetAttackTarget();
    const int32_t state = GetState();
    if (!AllDone() || GetActivity() != kActivityFight || !target || !IsActiveMovementState(state) ||
        (state >= kStateJumpUp && state <= kStateLongJump))
        return;
    if (m_fight.rangedStance)
    {
        KeepFiringPosition();
        return;
    }
    const World* world = FightWorld(*this);
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    const vec2f delta = FightPositionOf(target) - GetExactPosition();
    if (delta.x * delta.x + delta.y * delta.y <= size * size && FoeCellOf(target).y == GetOccupiedCell().y)
        return;
    RequestPathTo(FoeCellOf(target));
}

void Worker::CheckPathBlocker()
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (!IsCellAllowed(GetOccupiedCell()))
        return;
    if ((activity != kActivityFleeing && activity != kActivityFight) ||
        (state != kStateWalking && state != kStateClimbing))
        return;
    const PathContainer* path = GetPath();
    const int32_t next = GetPathIndex();
    if (!path || next < 0 || static_cast<size_t>(next) >= path->GetPoints().size())
        return;
    const vec2i at = path->GetPoints()[static_cast<size_t>(next)]->Cell();
    IEnemyBase* blocker = nullptr;
    for (QuadTrees::IQuadTreePoint* point : FightCreaturesNear(at, 0.5f))
        if (IEnemyBase* hostile = FightHostileFighter(FightOwnerOf(point)); hostile && FoeCellOf(hostile) == at)
        {
            blocker = hostile;
            break;
        }
    if (!blocker)
        return;
    if (activity == kActivityFleeing)
    {
        Flee(nullptr);
        return;
    }
    IEnemyBase* target = GetAttackTarget();
    if (blocker == target || IsRememberedAttacker(blocker) || (target && FoeCellOf(target) == at) ||
        (target && target->IsMarked() && !blocker->IsMarked()))
        return;
    SetAttackTarget(blocker);
    SetActivity(kActivityFight);
    EngageTarget();
}

// The fight's step of the frame: the under-attack timer and the help-call cool-down run down,
// the attack notice ends outside the attack state, the ranged countdown runs, the monk's effect
// follows the dwarf and an idle or fighting dwarf with a staff turns to a wounded comrade. The
// dwarf enters and leaves the attack state through the attack cycle (Battle::UpdateBattle): its
// strike stance or walk ends close to the foe, the cycle turns it to the foe and starts the
// attack, and the blows land on the attack animation's markers (OnFightMarker).
void Worker::UpdateFightFrame(float dt)
{
    m_fight.UpdateTimers(dt);
    m_record.rangedCountdown -= dt;
    UpdateMonkEffect();
    StartStaffHealing();
}

float Worker::ComputeAttackDamage(IEnemyBase* target, const VoduvResource* weapon, float base) const
{
    return m_fight.ComputeAttackDamage(target, weapon, base);
}
