// The dwarf's fighting: target choice, engaging and closing in, the courage tests, the attack with
// its damage formula, shots and casts, the weapon in hand and the comrade to heal.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathWorker.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/dwarves/FoeCell.h"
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
// The dwarf's staff cast animation.
constexpr int32_t kCastAnimation = 57;

World* FightWorld(const Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }

int32_t FightCellSize(const Worker& dwarf)
{
    const World* world = FightWorld(dwarf);
    return world ? world->GetCellSize() : 60;
}

// The attackable side of a game object: the object itself, else its first behaviour that is one.
IEnemyBase* FightAttackable(GameObject* object) { return IEnemyBase::Of(object); }

vec2f FightPositionOf(const IEnemyBase* object)
{
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return creature->GetExactPosition();
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetPosition() : vec2f(0.0f, 0.0f);
}

int64_t FightCellDistSq(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

bool FightIsRemote(const Worker& dwarf)
{
    return GameSession::IsNetworkGame() && NetworkHelper::HlkClientExists() &&
           dwarf.GetOwnerPlayerIndex() != NetworkHelper::GetLocalPlayerIndex();
}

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

bool FightIsTrainingDevice(const IEnemyBase* target) { return target && target->IsType(Worker::kTypeTrainingDevice); }

// The device's "efficiency" for skill growth: its parameter, 1 when it is no placed item.
float FightDeviceEfficiency(IEnemyBase* target)
{
    if (const auto* item = dynamic_cast<const ItemEntity*>(target))
        return item->GetParam(HashString("efficiency"), 1.0f);
    return 1.0f;
}

bool FightIsMarkedAnimal(const IEnemyBase* target)
{
    return target && target->IsMarked() && target->IsAlive() && target->GetKind() == kClassPassive &&
           !target->IsType(IEnemyBase::kCategoryBuilding);
}
} // namespace

bool Worker::IsCellAllowed(const vec2i& cell) const
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager || !manager->IsSiegeMode())
        return true;
    return manager->IsShelterCell(CellPos{cell.x, cell.y});
}

bool Worker::CanFight()
{
    if (GetActivity() == kActivityTimedIdle && !IsAnsweringHorn())
        return false;
    return !IsClickPathRequested();
}

bool Worker::CanKeepTarget(IEnemyBase* target) const
{
    if (!Battle::CanKeepTarget(target))
        return false;
    const bool dwarf =
        target->IsType(kTypeDwarf) || target->IsType(kTypeOpposingDwarf) || target->IsType(kTypeAlliedDwarf);
    return dwarf || target->GetSide() != 1;
}

bool Worker::IsHostileTo(IEnemyBase* other) const
{
    if (!other)
        return false;
    // A training device is an opponent only for the dwarf training at it.
    if (other->IsType(kTypeTrainingDevice))
        return other == GetAttackTarget();
    return other != static_cast<const IEnemyBase*>(this) && !other->IsType(kTypeDwarf) && other->GetSide() == 2;
}

void Worker::WakeForCombat() { WakeUp(); }

IEnemyBase* Worker::GetHuntTarget() const { return m_huntGuard || !m_huntEnemy ? m_huntEnemy : nullptr; }

void Worker::ClearHuntTarget()
{
    m_huntEnemy = nullptr;
    m_huntGuard.Set(nullptr);
    m_huntRetries = 0;
}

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
    if (IsSteered() || m_moveMode == 5 || m_moveMode == 9 || state == kStateCentring || activity == kActivitySleep ||
        activity == kActivityEatItem)
        return nullptr;
    if (activity == kActivityBuild && state == kStateCrafting && m_task && m_task->GetType() == CharTask::kReplace)
        return nullptr;
    const vec2i here = GetOccupiedCell();
    if (!IsCellAllowed(here))
        return nullptr;
    World* world = FightWorld(*this);
    const int32_t radius = GameSession::IsBiome() ? 3 : GetRadius();
    m_visibleEnemies = 0;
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
        ++m_visibleEnemies;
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
    const VoduvResource* product = m_task ? VoduvResource::Get(m_task->placeResource) : nullptr;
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
    if ((creature && (c->GetKind() == kClassPassive || c->GetKind() == kClassGhost)) || m_alwaysEngage)
        return true;
    const int32_t activity = GetActivity();
    // Busy with another fight, a flight or a passage through a portal.
    const bool free = activity != kActivityFight && activity != kActivityFleeing && !m_teleportPortal;
    const bool bigger = c->GetSide() == 2 && creature && GetBodySize() < c->GetBodySize();
    const bool healthy = m_health > GetAttackHealth() || (bigger && m_health > GetFatalAttackHealth());
    if (free && healthy)
        return true;
    const bool brave = IsBraveEnough(c);
    if (!brave && m_bed)
        m_cooldowns[0] = 0.0f;
    return brave;
}

bool Worker::ShouldRetreat(IEnemyBase* t)
{
    if (m_alwaysEngage || !t)
        return false;
    if (t->IsType(kTypeWorm))
        return true;
    if (t->IsType(kTypeDwarf) || t->GetKind() == kClassPassive)
        return false;
    const int32_t attackers = CountAttackersOf(t);
    const float escape = attackers <= 1 ? GetEscapeAloneHealth() : GetEscapeMostHealth();
    float group = static_cast<float>(m_visibleEnemies - 1) * m_maxHealth * 0.1f;
    if (escape + group > GetAttackHealth())
        group = GetAttackHealth() - escape;
    if (m_health >= escape + group)
        return false;
    return m_health < 0.5f || !IsBraveEnough(t);
}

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
    const float damage = ComputeAttackDamage(c, weapon, m_baseAttack);
    const float scaled = ScaleIncomingDamage(perSecond);
    if (damage <= 0.0f)
        return false;
    if (scaled <= 0.0f)
        return true;
    const float timeToKill = GetAttackInterval() * c->GetHealth() / damage;
    const float timeToDie = m_health / scaled;
    const float courage = 1.5f * std::pow(0.96f, static_cast<float>(allies));
    return timeToDie >= courage * timeToKill;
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
            const float blow = dwarf->ComputeAttackDamage(const_cast<IEnemyBase*>(target), weapon, dwarf->m_baseAttack);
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

float Worker::ComputeAttackDamage(IEnemyBase* target, const VoduvResource* weapon, float base) const
{
    if (!weapon)
        return base;
    float b = weapon->properties.GetFloat(Prop_attack, m_baseAttack, 0.0f);
    if (b == 0.0f)
        b = m_baseAttack;
    int32_t skill = Prop_swordsman;
    if (m_rangedStance)
        skill = weapon->HasProperty(Prop_magic_staff) ? Prop_mage : Prop_archer;
    float result = b + b * GetSkillEfficiency(skill);
    if (target && (target->IsType(kCategoryAnimal) || target->IsType(kTypeSlugOrToad)))
        result += b * GetSkillEfficiency(Prop_hunter);
    return result;
}

float Worker::GetDamageTakenFactor() const
{
    if (m_monkKind != kMonkNone)
    {
        const float armor = GetMonkArmor(m_monkKind);
        return armor > 0.0f ? 1.0f / armor : 1.0f;
    }
    float armor = 0.0f;
    for (int32_t item : m_slotItems)
        if (const VoduvResource* resource = VoduvResource::Get(item))
            armor += resource->properties.GetFloat(Prop_armor, 1.0f, 0.0f);
    // An armour affecter multiplies the protection.
    const float total = (1.0f + armor) * GetArmor();
    return total > 0.0f ? 1.0f / total : 1.0f;
}

int32_t Worker::ChooseBestItem(int32_t property) const
{
    if (property == Prop_attack)
    {
        if (m_monkKind != kMonkNone)
            return -1;
        if (m_slotItems[kWeaponSlot] >= 0)
            return m_slotItems[kWeaponSlot];
    }
    int32_t best = -1;
    float bestValue = 0.0f;
    const bool elixir =
        property == Prop_attack && VoduvResource::GetStockCountOfFirstWithProperty(Prop_magic_elexir) >= 1;
    for (int32_t slot = 3; slot < kSlotCount; ++slot)
    {
        const VoduvResource* item = VoduvResource::Get(m_slotItems[static_cast<size_t>(slot)]);
        if (!item)
            continue;
        float value = item->properties.GetFloat(static_cast<PropertyEnum>(property), 1.0f, 0.0f);
        if (property == Prop_attack && item->HasProperty(Prop_magic_staff) && elixir)
            value = 100.0f;
        if (value != 0.0f && item->GetEquipSlot() == kWeaponSlot)
            value += 0.1f;
        if (value != 0.0f && value > bestValue)
        {
            bestValue = value;
            best = item->index;
        }
    }
    return best;
}

void Worker::SetHeldWeapon(int32_t resource)
{
    m_heldWeapon = resource;
    SendHeldWeapon();
}

void Worker::UpdateHeldItem()
{
    int32_t held = m_heldWeapon;
    if (GetActivity() == kActivityFight)
    {
        held = ChooseBestItem(Prop_attack);
        m_rangedStance = VoduvResource::HasProperty(held, Prop_missile) ? 1 : 0;
    }
    else if (GetActivity() == kActivityDig)
        held = -1;
    if (held == -1 && m_task)
    {
        const ItemEntity* target = m_task->GetEntity();
        held = ChooseTool(m_task->removeBlock != -1 ? m_task->removeBlock : target ? target->GetResource() : -1);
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
    m_alwaysEngage = 0;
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
    m_rangedStance = 0;
    m_castReady = 0;
    CancelRequests();
    IEnemyBase* target = GetAttackTarget();
    if (!target || target->IsType(kTypeDwarf) || target->IsType(kTypeAlliedDwarf))
        return;
    if (FightIsMarkedAnimal(target) && !GetHuntTarget())
    {
        m_huntEnemy = target;
        m_huntGuard.Set(dynamic_cast<SafeRefContainer*>(target));
        m_huntRetries = 0;
        m_huntCell = FoeCellOf(target);
    }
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
    if (m_heldWeapon < 0 && m_monkKind == kMonkNone)
    {
        // An unarmed dwarf does not fight.
        SetActivity(kActivityNone);
        return;
    }
    VoduvResource* weapon = VoduvResource::Get(m_heldWeapon);
    if (weapon && weapon->HasProperty(Prop_missile))
    {
        m_rangedStance = 1;
        if (weapon->HasProperty(Prop_magic_staff))
        {
            // A staff casts from afar only with a spell chosen; a staff that makes its own charge
            // gets one for a later fight, and without a spell the dwarf closes in.
            m_rangedStance = ChooseSpell(weapon, 1.0f) ? 1 : 0;
            if (!m_rangedStance && weapon->HasProperty(Prop_add_res))
                if (VoduvResource* charge =
                        VoduvResource::FindByName(HashString(weapon->properties.GetString(Prop_add_res)));
                    charge && charge->GetStockCount() == 0)
                    charge->ChangeStock(1, true);
            if (m_healTimer <= 0.0f)
                m_healTimer = 5.0f;
            m_castReady = 1;
        }
    }
    if (m_rangedStance)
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
    if (AllDone() && !m_rangedStance)
    {
        // Nothing could be planned: the target is out of reach for now.
        IEnemyBase* hunt = GetHuntTarget();
        if (hunt && FoeCellOf(hunt) == m_huntCell)
            m_huntRetries = 0;
        if (hunt && hunt == target && m_huntRetries < 15)
        {
            RememberAttacker(target, 1.0f);
            ++m_huntRetries;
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
    if (!m_rangedStance)
    {
        if (GetHuntTarget() == target)
            m_huntRetries = 0;
        AbortTask();
        SetActivity(kActivityFight);
        SetState(kStateWaitingForPath);
    }
}

void Worker::ApproachTarget()
{
    IEnemyBase* target = GetAttackTarget();
    const int32_t state = GetState();
    if (!AllDone() || GetActivity() != kActivityFight || !target || !IsActiveMovementState(state) ||
        (state >= kStateJumpUp && state <= kStateLongJump))
        return;
    if (m_rangedStance)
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

void Worker::UpdateAttackStance(float dt)
{
    m_underAttackTimer -= dt;
    if (GetState() != kStateAttacking)
        m_attackNotified = 0;
    m_rangedCountdown -= dt;
    UpdateMonkEffect();
    StartStaffHealing();
    IEnemyBase* target = GetAttackTarget();
    if (GetActivity() != kActivityFight || !target)
        return;
    if (GetState() == kStateAttacking)
    {
        // The attack animation goes on and its markers land the blows. A staff cast on a comrade
        // ends on its own marker; a foe that left the dwarf's reach is followed again.
        auto* dwarf = dynamic_cast<Worker*>(target);
        if (!(dwarf && !IsHostileTo(dwarf)) && !IsTargetInReach(target))
            SetState(kStateWalking);
        return;
    }
    // In the strike stance, or at the end of the walk to the target.
    const int32_t state = GetState();
    if (state != kStateWalking && state != kStateArrived && state != kStateStanding)
        return;
    if (state == kStateWalking && !GetPath()->GetPoints().empty() && !IsAtPathEnd())
        return;
    if (!IsTargetInReach(target))
        return;
    SetFacing(FightPositionOf(target).x < GetExactPosition().x ? -1 : 1);
    SetState(kStateAttacking);
}

bool Worker::IsTargetInReach(IEnemyBase* target) const
{
    if (!target)
        return false;
    if (m_rangedStance)
    {
        // A shooter shoots from where it stands while the target is in range and in sight.
        const float range = GetAttackRange();
        const World* world = FightWorld(*this);
        return static_cast<float>(FightCellDistSq(FoeCellOf(target), GetOccupiedCell())) <= range * range && world &&
               HasPointLineOfSight(world, GetExactPosition(), FightPositionOf(target), 10.0f);
    }
    const float size = static_cast<float>(FightCellSize(*this));
    const vec2f delta = FightPositionOf(target) - GetExactPosition();
    return delta.x * delta.x + delta.y * delta.y <= size * size && FoeCellOf(target).y == GetOccupiedCell().y;
}

void Worker::Hit()
{
    IEnemyBase* target = GetAttackTarget();
    if (!target)
        return;
    const float base = m_monkKind != kMonkNone ? m_specialAttack : m_baseAttack;
    const VoduvResource* weapon = VoduvResource::Get(m_heldWeapon);
    // A damage affecter multiplies the blow.
    float damage = ComputeAttackDamage(target, weapon, base) * GetDamage();
    if (weapon && weapon->HasProperty(Prop_extra_attack))
    {
        if (target->IsAnyTypeInList(weapon->properties.FindValue(Prop_creature).kinds))
            damage = weapon->properties.GetFloat(Prop_extra_attack, damage, damage);
    }
    if (m_rangedStance && weapon)
    {
        if (weapon->HasProperty(Prop_magic_staff))
            CastAt(target, weapon);
        else
            ShootAt(target, weapon, damage);
        return;
    }
    if (weapon && weapon->HasProperty(Prop_poison))
        target->ApplyDamage(this, weapon->properties.GetFloat(Prop_poison, 0.0f, 0.0f), kDamagePoison);
    target->ApplyDamage(this, damage, kDamageClose);
    if (FightIsTrainingDevice(target))
        GrowSkill(Prop_swordsman, 0.06f * FightDeviceEfficiency(target));
    PlayHitSound(target, weapon);
    if (weapon && weapon->HasProperty(Prop_get_healt))
    {
        const float heal = weapon->properties.GetFloat(Prop_get_healt, damage, 0.0f);
        if (heal > 0.0f)
            m_health = std::min(m_maxHealth, m_health + heal);
    }
    if (m_monkKind != kMonkNone)
        MonkSuperAttack(target);
}

void Worker::PlayHitSound(IEnemyBase* target, const VoduvResource* weapon)
{
    std::string name;
    if (m_monkKind != kMonkNone)
    {
        m_lastHitSound = "gnome_monk_hit";
        name = m_lastHitSound;
    }
    else
    {
        if (!weapon)
            return;
        const auto* creature = dynamic_cast<const AI*>(target);
        const int32_t material = creature ? creature->GetMaterial() : 0;
        if (material == Prop_stony || material == Prop_stone)
            m_lastHitSound = "sound_hit_stone";
        else if (FightIsTrainingDevice(target))
            m_lastHitSound = "sound_hit_other";
        else if (target->IsType(kTypePirate) || target->IsType(kCategoryBuilding) || target->IsType(kTypeGolem) ||
                 material == Prop_metallic)
            m_lastHitSound = "sound_hit_metall";
        else if (target->IsType(kCategoryCreature))
            m_lastHitSound = "sound_hit_body";
        else
            m_lastHitSound = "sound_hit_other";
        name = weapon->GetParam(m_lastHitSound.c_str()).c_str();
    }
    if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !name.empty())
        sounds->Play(String(name.c_str()), GetExactPosition(), vec2f(0.0f, 0.0f));
}

void Worker::MonkSuperAttack(IEnemyBase* target)
{
    const float chance = m_superAttackChance;
    if (chance != 1.0f && chance < Random::Float())
        return;
    auto* creature = dynamic_cast<Battle*>(target);
    if (!creature)
        return;
    // The flights of the air, fire and water monks' spells (a spark, a fireball, an ice arrow)
    // come with the spells' missiles; the earth monk pushes.
    if (m_monkKind == 2 && !target->IsType(kTypeVampireGuard))
    {
        const vec2f delta = creature->GetExactPosition() - GetExactPosition();
        const float d = std::sqrt(delta.x * delta.x + delta.y * delta.y);
        if (d > 0.0f)
            creature->AddImpulse(vec2f(delta.x / d, delta.y / d) * ((1.0f - d / 300.0f) * 140.0f));
        target->ApplyDamage(this, m_specialAttack, kDamageClose);
    }
}

void Worker::CastAt(IEnemyBase* target, const VoduvResource* weapon)
{
    auto* staff = const_cast<VoduvResource*>(weapon);
    World* world = FightWorld(*this);
    // The cast leaves the tip of the staff while the dwarf plays its cast.
    vec2f from = GetExactPosition();
    if (GetAnimationIndex() == kCastAnimation && !GetStaffBone().empty())
        if (SpineAnimationEntity* skeleton = GetSpineEntity())
            from = from + skeleton->GetBonePosition(GetStaffBone(), GetFacing(), 1.0f);

    // A staff with behaviours of its own casts them as an object of their own.
    if (!staff->behaviours.GetDescriptors().empty())
    {
        auto* holder = new GameObject(true, false);
        holder->SetWorld(world);
        holder->GetTransform()->SetPosition(from);
        staff->behaviours.InstantiateWithTags(holder, false, {String("on_cast")});
        IToolAction* tool = dynamic_cast<IToolAction*>(holder);
        for (GameBehaviour* behaviour : holder->GetBehaviours())
            if (!tool)
                tool = dynamic_cast<IToolAction*>(behaviour);
        if (tool)
        {
            const vec2f there = FightPositionOf(target);
            const vec2f delta = there - from;
            const float size = static_cast<float>(FightCellSize(*this));
            const bool near = delta.x * delta.x + delta.y * delta.y < size * size;
            tool->SetTargetPoint(near ? from + vec2f(static_cast<float>(GetFacing()), 0.0f) : there);
        }
        if (!holder->GetBehaviours().empty())
            return;
        GameObject::Destroy(holder);
    }

    const float power = staff->properties.GetFloat(Prop_attack, 1.0f, 0.0f) * (1.0f + GetSkillEfficiency(Prop_mage));
    m_rangedStance = ChooseSpell(staff, power) ? 1 : 0;
    if (m_healTimer <= 0.0f)
        m_healTimer = 5.0f;
    VoduvResource* item = GetHealingItem();
    if (!item || item->GetStockCount() < 1)
    {
        SetState(kStateStanding);
        return;
    }
    m_healingLog.push_back(item->index);
    m_spellLog.push_back({item, WorldClock});
    if (item->HasProperty(Prop_magic_item))
    {
        item->ChangeStock(-1, true);
        const std::vector<PropertyEnum>& spells =
            item->properties.FindValue(static_cast<PropertyEnum>(Prop_magic_item)).props;
        const int32_t spell = spells.empty() ? 0 : static_cast<int32_t>(spells.front());
        if (world && world->FindItemWithProperty(spell))
        {
            GrowSkill(Prop_mage, FightIsTrainingDevice(target) ? 0.06f * FightDeviceEfficiency(target) : 0.08f);
            // The spell's flight from here to the target (a fireball, an ice arrow, the
            // transformation, a spark), made with the power, comes with the spells' missiles.
        }
    }
    SetHealingItem(nullptr);
}

void Worker::ShootAt(IEnemyBase* target, const VoduvResource* weapon, float damage)
{
    const int32_t ammoProperty =
        weapon->HasProperty(Prop_pistol) || weapon->HasProperty(Prop_rifle) ? Prop_bullet : Prop_arrow;
    if (FightIsRemote(*this))
        return;
    const bool training = FightIsTrainingDevice(target);
    std::erase_if(m_chosenAmmunition, [ammoProperty](int32_t resource) {
        return VoduvResource::HasProperty(resource, ammoProperty) && VoduvResource::GetStockCountAt(resource) < 1;
    });
    VoduvResource* ammo = nullptr;
    float bestAttack = 0.0f;
    for (int32_t resource : m_chosenAmmunition)
    {
        VoduvResource* candidate = VoduvResource::Get(resource);
        if (!candidate || !candidate->HasProperty(ammoProperty))
            continue;
        if (training)
        {
            if (candidate->HasProperty(Prop_infinity_count))
            {
                ammo = candidate;
                break;
            }
            continue;
        }
        const float attack = candidate->properties.GetFloat(Prop_attack, m_baseAttack, 0.0f);
        if (!ammo || attack > bestAttack)
        {
            ammo = candidate;
            bestAttack = attack;
        }
    }
    if (!ammo)
        for (int32_t resource : GetAmmunitionGroup(weapon->index))
        {
            VoduvResource* candidate = VoduvResource::Get(resource);
            if (candidate && candidate->HasProperty(Prop_infinity_count) && candidate->GetStockCount() > 0)
            {
                ammo = candidate;
                if (std::find(m_chosenAmmunition.begin(), m_chosenAmmunition.end(), resource) ==
                    m_chosenAmmunition.end())
                    m_chosenAmmunition.push_back(resource);
                break;
            }
        }
    if (!ammo)
    {
        if (weapon->HasProperty(Prop_add_res))
            if (VoduvResource* added =
                    VoduvResource::FindByName(HashString(weapon->properties.GetString(Prop_add_res)));
                added && added->GetStockCount() == 0)
                added->ChangeStock(1, true);
        return;
    }
    const int32_t shots = ClampedInt(weapon->properties.GetFloat(Prop_heavy, 0.0f, 1.0f), 1);
    const int32_t cellSize = FightCellSize(*this);
    int32_t size = ClampedInt(static_cast<double>(cellSize) * ammo->properties.GetFloat(Prop_size, 0.0f, 0.3f));
    if (size == 0)
        size = static_cast<int32_t>(static_cast<float>(cellSize) * 0.3f);
    const float accuracy = weapon->properties.GetFloat(Prop_accuracy, 1.0f, 0.5f);
    const float hitChance = accuracy + (1.0f - accuracy) * GetSkillEfficiency(Prop_archer);
    const float ammoAttack = ammo->properties.GetFloat(Prop_attack, m_baseAttack, 0.0f);
    bool shot = false;
    for (int32_t i = 0; i < shots; ++i)
    {
        if (!ammo->ChangeStock(-1, true))
            continue;
        MissileWeapon::Launch launch;
        launch.shooter = this;
        launch.from = GetExactPosition();
        launch.to = FightPositionOf(target);
        launch.ammunition = ammo->index;
        launch.damage = ammoAttack + damage;
        launch.size = size;
        launch.elevation = -0.02f - 0.01f * static_cast<float>(i) - 0.005f * Random::Float();
        launch.hitChance = hitChance;
        launch.fullAccuracyCells = kFullAccuracyCells;
        const std::string sound = weapon->GetParam("sound_shot").c_str();
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
            sounds->Play(String(sound.c_str()), launch.from, vec2f(0.0f, 0.0f));
        MissileWeapon::Fire(launch);
        shot = true;
    }
    if (shot)
        target->SetMissCount(target->GetMissCount() + 1);
    GrowSkill(Prop_archer, training ? 0.06f * FightDeviceEfficiency(target) : 0.08f);
}

void Worker::StartStaffHealing()
{
    const int32_t activity = GetActivity();
    const bool idle = activity == kActivityNone && GetState() == kStateStanding && GetStandingTime() > 1.0f;
    if (activity != kActivityFight && !idle)
        return;
    if (dynamic_cast<Worker*>(GetAttackTarget()) && GetState() == kStateAttacking)
        return;
    const int32_t staff = GetSlotItem(kWeaponSlot);
    if (!VoduvResource::HasProperty(staff, Prop_magic_staff) || !FindComradeToHeal())
        return;
    m_castReady = 1;
    m_rangedStance = 1;
    SetHeldWeapon(staff);
    SetActivity(kActivityFight);
    SetState(kStateAttacking);
}

bool Worker::FindComradeToHeal()
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (m_healTimer > 0.0f || !manager)
        return false;
    const int64_t sight = static_cast<int64_t>(GetRadius()) * GetRadius();
    for (int32_t index = 0; VoduvResource* resource = VoduvResource::Get(index); ++index)
    {
        if (resource->GetStockCount() <= 0 ||
            !(resource->HasProperty(Prop_elixir) || resource->HasProperty(Prop_healt)))
            continue;
        for (Worker* dwarf : manager->GetWorkers())
        {
            if (dwarf == this || dwarf->IsOutOfPlay() || dwarf->GetState() == kStateSleeping || !dwarf->IsAlive())
                continue;
            const float limit = dwarf->GetActivity() == kActivityFight ? 0.5f : 0.3f;
            if (dwarf->m_health < limit * dwarf->m_maxHealth &&
                FightCellDistSq(dwarf->GetOccupiedCell(), GetOccupiedCell()) <= sight)
            {
                SetAttackTarget(dwarf);
                m_healingResource = resource->index;
                return true;
            }
        }
    }
    return false;
}

vec2i FoeCellOf(const IEnemyBase* object)
{
    if (const auto* creature = dynamic_cast<const AI*>(object))
        return creature->GetOccupiedCell();
    const GameObject* owner = object ? object->GetGameObject() : nullptr;
    return owner ? owner->GetTransform()->GetCell() : vec2i(0, 0);
}
