// The pet: its factory row, its routine of queued tasks, its rests and healing, its messages,
// the hunt for rats and hostile monsters, its record and the pet timer's hook.
#include "Source/Game/races/Pet.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskMoves.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/ai/PathWalk.h"
#include "Source/Game/ai/PathWalkInCircle.h"
#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldCell.h"
#include "core/BBox.h"
#include "core/Config.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cmath>

namespace
{
// Runs a pet from a queue of tasks. Think refills the queue when it is empty, with strolls, visits
// to dwarves or rests at home; Update then advances the queue, the creature and the hunt in that
// order. Messages, some of them sent by the pet's own tasks, heal it or change its plans. A fight
// takes over the queue through ApproachTarget and hands it back through OnChaseDone. The activity
// is the state these parts share: it decides which of them may interrupt another, so whoever sets
// it must also see that it is reset.
[[maybe_unused]] const bool s_petRow =
    MonstersManager::RegisterSpecies("pet", [](const String& kind, World* world) -> Creature* {
        (void)world;
        return new Pet(kind, 1);
    });
// The comma expression makes the registration part of a variable's initialisation, so it runs at
// start-up without a call from elsewhere.
[[maybe_unused]] const bool s_petHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Always, 10, &Pet::UpdateSpawning), true);
// The houses call their pets through the creature registry.
[[maybe_unused]] const bool s_petMaker = (PetHouseEntity::SetPetMaker([](const String& kind, const CellPos& cell) {
                                              MonstersManager* creatures = MonstersManager::Instance();
                                              Creature* made =
                                                  creatures->CreateCreature(kind, vec2i(cell.x, cell.y), true, nullptr);
                                              return made ? made->GetEnemyBase() : nullptr;
                                          }),
                                          true);

// The match counter of the damage dealt.
constexpr int32_t kMatchDamageCounter = 2;

// The operands are widened before the subtraction, so neither the differences nor their squares
// overflow 32 bits. Callers compare the result with squared radii and need no root.
int64_t PetSquaredCells(const vec2i& a, const vec2i& b)
{
    const int64_t dx = static_cast<int64_t>(a.x) - b.x;
    const int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

// A random side and a magnitude in the range.
int32_t PetSide(int32_t minCells, int32_t maxCells)
{
    const int32_t cells = Random::Range(minCells, maxCells);
    return Random::Int(2) == 0 ? -cells : cells;
}

void PlayPetSound(const char* name, const vec2f& at)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(name), at, vec2f(0.0f, 0.0f));
}
} // namespace

Pet::Pet(const String& kindName, int32_t flag) : Creature(kindName)
{
    (void)flag;
    SetTypeCode(kTypePet);
    SetKind(8);
    SetBaseDrawLayer(kDrawLayer);
    // Its walks are tasks of its queue in activity 39: the creature frame's own go-to step, which
    // looks for a request of the creature's path manager, would stop each walk the frame it starts.
    SetUseGoToHandling(false);
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->AddActive(this);
}

// Undoes the registration made in the constructor, so that the list keeps no pointer to a
// destroyed pet.
Pet::~Pet()
{
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
}

TiXmlElement* Pet::LoadParams()
{
    TiXmlElement* definition = Creature::LoadParams();
    if (!definition)
        return definition;
    // The over-height limits the low walls of CanMoveUp and the radius bounds the territory around
    // the house. The cat habits switch both the way rats are caught and the visits to dwarves.
    m_overHeight = XmlParam::ReadInt(definition, "params/over_high", 3);
    m_houseRadius = XmlParam::ReadInt(definition, "params/booth_radius", 10);
    m_catHabits = XmlParam::HasChild(definition, "params/habits_of_cats");
    s_animBigJump = AnimationNumber(String("big_jump"));
    s_animAttackRat = AnimationNumber(String("attack_rat"));
    s_animSleepBegin = AnimationNumber(String("sleep_begin"));
    s_animSleepIdle = AnimationNumber(String("sleep_idle"));
    s_animSleepEnd = AnimationNumber(String("sleep_end"));
    // The list needs at least one entry more than the number of the last sleep animation, or that
    // number would not be a valid index. A longer list is not cut.
    const int32_t slots = std::max<int32_t>(kAnimationSlots, s_animSleepEnd + 1);
    if (GetAnimations().size() < static_cast<size_t>(slots))
        GetAnimations().resize(static_cast<size_t>(slots));
    LoadAnimationList(definition, "animations");
    EnergyUI::Init(kHeartImage);
    return definition;
}

void Pet::PlayCurrentAnimation(bool loop)
{
    Creature::PlayCurrentAnimation(loop);
    // A number of 0 or less counts as not found; without that test animation 0 could be taken for
    // the purr.
    const int32_t purr = FindAnimationNumber(String(kAnimIdle03));
    if (purr > 0 && GetAnimationIndex() == purr)
        PlayPetSound("sounds/action2", GetPosition());
}

// Empty for a pet without a house as well as for an id whose house cannot be found, so callers
// treat both alike.
std::optional<vec2i> Pet::HouseCell() const
{
    if (GetHouseId() == 0)
        return std::nullopt;
    const PetHouseEntity* house = PetHouseEntity::FindById(GetHouseId());
    if (!house)
        return std::nullopt;
    return house->GetCellPos();
}

// A function set in s_chance takes the place of the random draw, which makes the plans in Think
// repeatable.
bool Pet::Chance(float p) const { return s_chance ? s_chance(p) : RandomChance(p); }

// ---- The frame ----

void Pet::Update(float dt)
{
    // The queue goes first, so the creature's frame and the hunt below work with the state and
    // activity that its tasks have just set.
    AI_TaskManagerV2::Update(dt);
    Creature::Update(dt);
    m_ratPause -= dt;
    // Tested after both updates, so a pet that died during them does not go on to hunt in the same
    // frame.
    if (GetState() == kStateDead || IsDead())
        return;
    // Standing in deep water, it steps aside.
    if (GetState() == kStateStanding && GetStandingTime() > 1.0f && GetWaterLevel() > 2)
    {
        Clear();
        QueueStroll(2, 3, kActivityStroll);
    }
    UpdateHunting(dt);
}

void Pet::OnFirstUpdate(float dt)
{
    Creature::OnFirstUpdate(dt);
    // FindTarget returns nothing while the activity is rest, so a pet that begins with it is freed
    // here.
    if (GetActivity() == kActivityRest)
        SetActivity(kActivityNone);
}

float Pet::GetSpeedFactor() const
{
    const float base = Creature::GetSpeedFactor();
    // Fights and the way home go at double speed, but a rat is chased at the ordinary one.
    if ((GetActivity() == kActivityFight && !IsRatTarget()) || GetActivity() == kActivityGoHome)
        return base * 2.0f;
    return base;
}

void Pet::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    // The return skips the base handler, which leaves the choice of the sleep animations to the
    // tasks of QueueRest.
    if (state == kStateRest)
    {
        RefreshEquipmentSlots(false);
        return;
    }
    if (state == kStateAttacking && IsRatTarget() && !m_catHabits)
    {
        // Started just once: on later calls the number already matches, so neither the animation
        // nor its sound begins again.
        if (GetAnimationIndex() != s_animAttackRat && GetAnimation(s_animAttackRat))
        {
            SetAnimation(s_animAttackRat);
            PlayCurrentAnimation(false);
            PlayPetSound("sounds/action3", GetPosition());
        }
        return;
    }
    if (GetAnimationIndex() > 40)
        SetAnimation(kAnimStop);
    Creature::OnAnimationEvent(dt);
}

// ---- Plans ----

void Pet::QueueStroll(int32_t minCells, int32_t maxCells, int32_t activity)
{
    Add(new AI_TaskGoto(this, new PathWalk(this, new PathContainer(), PetSide(minCells, maxCells)), vec2i(0, 0),
                        activity, 1));
}

void Pet::QueueWalkTo(const vec2i& cell, int32_t activity)
{
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), cell, activity, 1));
}

void Pet::QueueIdle() { Add(new AI_TaskIdle(this, 5.0f + 5.0f * Random::Float())); }

void Pet::QueueRest(float seconds, const char* message, const vec2i& house)
{
    // The tasks run in the order they are added: lie down, sleep for the given time, rise, and
    // only then send the message that heals. A queue cleared before that point brings no healing.
    Add(new AI_TaskSetState(this, kActivityRest, kStateRest));
    Add(new AI_TaskWaitForDoneAni(this, s_animSleepBegin));
    Add(new AI_TaskSetAni(this, s_animSleepIdle, 1));
    Add(new AI_TaskWait(seconds));
    Add(new AI_TaskWaitForDoneAni(this, s_animSleepEnd));
    Add(new AI_TaskSendMessageAtPos(this, String(message), house));
    // Gives the activity back at the end; if it stayed at rest, FindTarget would go on refusing to
    // look for prey.
    Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
}

void Pet::QueueRestAtHome(float seconds, const char* message)
{
    const std::optional<vec2i> house = HouseCell();
    if (!house)
        return;
    auto* walk = new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), *house, kActivityGoHome, 1);
    // If no path leads home, the callback empties the queue, so the rest queued below does not
    // take place somewhere on the way.
    walk->SetOnPathFailed(new Container<Pet, void()>(this, &Pet::RestartAroundHouse));
    Add(walk);
    // The handler of this message clears the queue, so once it is delivered the rest added after
    // it is dropped too.
    Add(new AI_TaskSendMessageAtNoPos(this, String("clearTasks"), *house));
    QueueRest(seconds, message, *house);
}

void Pet::QueueBackIntoTerritory(const vec2i& house)
{
    // The first reachable cell at least half the radius from the house: a stroll towards it.
    const vec2i own = GetCell();
    // The goal lies on the pet's own side of the house. With radius 10 and the house at column 50,
    // a pet at column 30 is sent to column 45 and one at column 70 to column 55. A pet in the
    // house's own column counts as being on the right.
    const int32_t half = m_houseRadius / 2;
    const int32_t side = own.x < house.x ? 1 : -1;
    const vec2i goal(house.x - side * half, house.y);
    QueueWalkTo(goal, kActivityStroll);
}

void Pet::Think()
{
    // Plans are made only with an empty queue and outside the activities that must run to their
    // end. The tests below go by urgency, and each branch returns, so a single plan is made per
    // call.
    const int32_t activity = GetActivity();
    if (!IsEmpty() || activity == kActivityGoHome || activity == kActivityFight || activity == kActivityStepAside)
        return;
    const std::optional<vec2i> house = HouseCell();
    if (!house)
    {
        QueueStroll(4, 10, kActivityStroll);
        QueueIdle();
        return;
    }
    const int64_t radiusSq = static_cast<int64_t>(m_houseRadius) * m_houseRadius;
    // Coming back ranks before healing. With radius 10 the pet turns back once its squared
    // distance exceeds 100, so 10 cells straight out still count as inside.
    if (PetSquaredCells(GetCell(), *house) > radiusSq || GetWaterLevel() > 3)
    {
        SetDiving(false);
        QueueBackIntoTerritory(*house);
        return;
    }
    const float health = GetHealth();
    const float maximum = GetMaxHealth();
    // With a maximum of 100, health of 20 or less leads to the long rest and the full cure. From
    // there to just below 80 the short rest is left to chance, and its cure gives back 20.
    if (health <= 0.2f * maximum)
    {
        QueueRestAtHome(30.0f, "cureMax");
        return;
    }
    if (health < 0.8f * maximum && Chance(0.3f))
    {
        QueueRestAtHome(20.0f, "cure");
        return;
    }
    if (m_catHabits && Chance(0.3f))
    {
        // A dwarf near the house that stands still.
        const AIManager* dwarves = AIManager::InstanceIfExists();
        // Two passes: the first counts the dwarves that qualify, the second walks to the drawn
        // one. Both must apply the same tests, or the draw would not fit the count. The countdown
        // stands last in its condition so that just the matching dwarves lower it: with a draw of
        // 1 the second match is taken.
        int32_t count = 0;
        if (dwarves)
            for (const Worker* dwarf : dwarves->GetWorkers())
                if (dwarf && !(dwarf->IsDead() || dwarf->GetState() == kStateDead) &&
                    PetSquaredCells(dwarf->GetCell(), *house) < radiusSq && !IsActiveMovementState(dwarf->GetState()))
                    ++count;
        if (count > 0)
        {
            int32_t pick = Random::Int(count);
            for (const Worker* dwarf : dwarves->GetWorkers())
                if (dwarf && !(dwarf->IsDead() || dwarf->GetState() == kStateDead) &&
                    PetSquaredCells(dwarf->GetCell(), *house) < radiusSq && !IsActiveMovementState(dwarf->GetState()) &&
                    pick-- == 0)
                {
                    const vec2i cell = dwarf->GetCell();
                    QueueWalkTo(cell, kActivityStroll);
                    Add(new AI_TaskSendMessageAtPos(this, String("rub"), cell));
                    return;
                }
        }
        // With no dwarf to visit the queue stays empty, so the next call of Think plans afresh.
        return;
    }
    Add(new AI_TaskGoto(this, new PathWalkInCircle(this, new PathContainer(), PetSide(4, 10), *house, m_houseRadius),
                        vec2i(0, 0), kActivityStroll, 1));
    QueueIdle();
}

void Pet::RestartAroundHouse()
{
    // Called when the walk home finds no path. The go-home activity has to be taken back, because
    // Think makes no plans under it, and the clearing removes the rest that was waiting behind the
    // walk.
    SetState(kStateStanding);
    SetActivity(kActivityNone);
    Clear();
    if (const std::optional<vec2i> house = HouseCell())
        QueueBackIntoTerritory(*house);
}

// ---- Messages ----

void Pet::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "clearTasks")
    {
        Clear();
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return;
    }
    if (message == "escape")
    {
        Clear();
        QueueStroll(2, 3, kActivityStroll);
        return;
    }
    if (message == "cure")
    {
        // Capped at the maximum: with a maximum of 100, health of 70 rises to 90 and health of 90
        // to 100.
        SetHealth(std::min(GetMaxHealth(), GetHealth() + 0.2f * GetMaxHealth()));
        return;
    }
    if (message == "cureMax")
    {
        SetHealth(GetMaxHealth());
        return;
    }
    if (message == "forget_house")
    {
        SetHouseId(0);
        return;
    }
    if (message == "go_home")
    {
        // A call home does not break off a fight; it is dropped, not kept for later.
        if (GetActivity() == kActivityFight)
            return;
        Clear();
        if (const std::optional<vec2i> house = HouseCell())
            QueueWalkTo(*house, kActivityStroll);
        QueueIdle();
        return;
    }
    if (message == "rub")
    {
        const AIManager* dwarves = AIManager::InstanceIfExists();
        const vec2i own = GetCell();
        // The dwarf was chosen before the walk began and may have left or started to move since.
        // It is therefore looked up again at the pet's own cell, and without a standing one the
        // message has no effect.
        const AI* dwarf = dwarves ? dwarves->FindEnemiesAtCell(CellPos{own.x, own.y}, this) : nullptr;
        if (!dwarf || (dwarf->GetState() != kStateStanding && dwarf->GetState() != kStateArrived))
            return;
        PlayPetSound("sounds/action2", GetPosition());
        SetActivity(kActivityRub);
        SetStateRaw(kStateRub);
        Add(new AI_TaskSetAni(this, kAnimVoduv, 1));
        Add(new AI_TaskWait(5.0f));
        Add(new AI_TaskSetState(this, kActivityNone, kStateStanding));
        QueueIdle();
        return;
    }
    if (message == "attack")
    {
        if (GetActivity() == kActivityFight)
            return;
        const EnemyManager* enemies = EnemyManager::InstanceIfExists();
        IEnemyBase* object = enemies ? enemies->FindById(value.AsUInt64(0)) : nullptr;
        // An order to attack is ignored for the present target, which would restart the chase, and
        // for one that was given up a short while ago.
        if (object && object != GetAttackTarget() && !IsRememberedAttacker(object))
        {
            SetAttackTarget(object);
            ApproachTarget();
        }
    }
}

void Pet::Die()
{
    // Read before the base call changes it, so that a second call on a dead pet does not tell the
    // house again.
    const bool wasDead = IsDead();
    Creature::Die();
    if (wasDead)
        return;
    if (PetHouseEntity* house = PetHouseEntity::FindById(GetHouseId()); house && GetHouseId() != 0)
    {
        house->Refresh();
        house->Clear();
        house->CheckFull();
    }
}

// ---- Fighting ----

IEnemyBase* Pet::FindTarget()
{
    // Both activity and state are tested, since QueueRest sets the two together but ApplyDamage
    // ends the activity by itself.
    if (GetActivity() == kActivityRest || GetState() == kStateRest)
        return nullptr;
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const std::optional<vec2i> house = HouseCell();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i own = GetCell();
    const int64_t houseSq = static_cast<int64_t>(m_houseRadius) * m_houseRadius;
    const int64_t sightSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kNoTarget;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (!object || object == static_cast<IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach())
            continue;
        const bool rat = object->IsType(kTypeRat);
        // After a catch the pause lets other rats go by, while hostile monsters are still
        // considered.
        if (rat && m_ratPause > 0.0f)
            continue;
        // Hostile monsters: the monsters' side and a monster's type.
        if (!rat && !(object->GetSide() == 2 && (object->GetType() & 0x8000) != 0))
            continue;
        if (object->IsType(kTypeRatNest))
            continue;
        const vec2i cell = object->GetCell();
        int64_t d = 0;
        // Prey in the territory is measured from the house and needs neither range nor sight;
        // other prey is measured from the pet and needs both. The two distances compete directly:
        // a monster 3 cells from the house gives 9 however far off the pet is, and loses to one
        // outside that is 2 cells from the pet and gives 4.
        if (house && PetSquaredCells(cell, *house) <= houseSq && world && !world->TestCellFlags(cell.x, cell.y, 0x2))
            d = PetSquaredCells(cell, *house);
        else
        {
            d = PetSquaredCells(cell, own);
            if (d > sightSq)
                continue;
            // A squared distance of 1 is a direct neighbour and needs no line of sight; a diagonal
            // one gives 2 and is tested.
            if (d != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{cell.x, cell.y}))
                continue;
        }
        if (IsRememberedAttacker(object))
            continue;
        // Strictly nearer wins, so of two equally distant candidates the one earlier in the list
        // is kept.
        if (d < bestDistance)
        {
            best = object;
            bestDistance = d;
        }
    }
    return best;
}

bool Pet::IsRatTarget() const
{
    const IEnemyBase* target = GetAttackTarget();
    return target && target->IsType(kTypeRat);
}

bool Pet::WantsToAttack(IEnemyBase* candidate)
{
    if (!candidate)
        return false;
    // A rat is not worth breaking off a walk or a rub, whereas a hostile monster is.
    if (candidate->IsType(kTypeRat) && (IsActiveMovementState(GetState()) || GetActivity() == kActivityRub))
        return false;
    return GetActivity() != kActivityGoHome && GetState() != kStateRest;
}

bool Pet::ShouldRetreat(IEnemyBase* threat)
{
    (void)threat;
    // The same limit as for the long rest in Think, so a pet that retreats is also one that would
    // be sent home for the full cure.
    return GetHealth() <= 0.2f * GetMaxHealth();
}

void Pet::Retreat(IEnemyBase* threat)
{
    (void)threat;
    Clear();
    const std::optional<vec2i> house = HouseCell();
    if (!house)
    {
        // Even without a home the go-home activity is used: it doubles the speed and makes
        // WantsToAttack refuse while the pet flees.
        QueueStroll(4, 10, kActivityGoHome);
        return;
    }
    QueueWalkTo(*house, kActivityGoHome);
    QueueRest(30.0f, "cureMax", *house);
}

void Pet::ApproachTarget()
{
    IEnemyBase* target = GetAttackTarget();
    // A chase that is already queued goes on undisturbed. Whoever wants to change the target in
    // the middle of a fight has to clear the queue first, as ApplyDamage does.
    if (!target || (!IsEmpty() && GetActivity() == kActivityFight))
        return;
    SetActivity(kActivityFight);
    SetStateRaw(kStateWaitingForPath);
    const uint32_t mode = !m_catHabits && target->IsType(kTypeRat) ? 2 : 1;
    Clear();
    auto* chase =
        new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), target->GetCell(), kActivityFight, mode);
    // A failed path and an arrival end the same way: the target is set aside for a time, so one
    // that cannot be reached is not chased again at once.
    chase->SetOnPathFailed(new Container<Pet, void()>(this, &Pet::OnChaseDone));
    chase->SetOnArrived(new Container<Pet, void()>(this, &Pet::OnChaseDone));
    Add(chase);
}

void Pet::OnChaseDone()
{
    if (IEnemyBase* target = GetAttackTarget())
    {
        // The target is remembered while the pointer is still at hand. FindTarget, the attack
        // message and ApplyDamage all pass over remembered ones until the time is up.
        RememberAttacker(target, 2.0f * Config::Instance()->doagaintime);
        SetAttackTarget(nullptr);
    }
    SetState(kStateStanding);
    SetActivity(kActivityNone);
}

void Pet::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    Creature::ApplyDamage(attacker, amount, kind);
    if (!attacker)
        return;
    if (GetState() == kStateRest)
        SetActivity(kActivityNone);
    IEnemyBase* target = GetAttackTarget();
    if (GetActivity() == kActivityFight && target)
    {
        // In a fight the pet turns to a new attacker only if that one is strictly nearer. With the
        // present target at a squared distance of 9, an attacker at 4 draws it away and one at 9
        // does not.
        if (attacker == target || attacker->CellDistanceSqTo(GetCell()) >= target->CellDistanceSqTo(GetCell()))
            return;
    }
    if (IsRememberedAttacker(attacker))
        return;
    // ApproachTarget returns early while a fight still has tasks, so the old chase must be cleared
    // before the new target is set.
    Clear();
    SetAttackTarget(attacker);
    ApproachTarget();
}

void Pet::OnDamageDealt(IEnemyBase* victim, float amount)
{
    const BaseIdentifierItem* identity = GetIdentity();
    if ((identity && identity->GetFlag() != 0) || !victim || !GameSession::IsBiome())
        return;
    MatchStatistics::Add(kMatchDamageCounter, amount);
}

BBox Pet::CatchBox() const
{
    const vec2f at = GetPosition();
    // The facing carries the sign of the shift, so the box lies ahead of the pet on either side. A
    // facing of 0, which the hunt sets when the rat is level with the pet, leaves it unshifted.
    return BBox(vec2f(at.x + kCatchShift * static_cast<float>(GetFacing()), at.y), vec2f(kCatchWidth, kCatchHeight),
                vec2f(0.5f, 0.5f));
}

void Pet::UpdateHunting(float dt)
{
    (void)dt;
    IEnemyBase* target = GetAttackTarget();
    // The chase after a rat without cat habits: into the catch box, then the attack.
    if (!m_catHabits && GetActivity() == kActivityFight && target && target->IsType(kTypeRat))
    {
        // A rat that comes within the box ends the walk early and starts the attack. Arriving with
        // the rat outside the box means it slipped away, so it is remembered and left alone for a
        // while.
        const bool inBox = CatchBox().Contains(target->GetPosition());
        if (GetState() == kStateWalking && inBox)
        {
            Clear();
            SetStateRaw(kStateAttacking);
        }
        else if (GetState() == kStateArrived && !inBox)
        {
            RememberAttacker(target, 2.0f * Config::Instance()->doagaintime);
            SetActivity(kActivityNone);
            SetState(kStateStanding);
        }
    }
    // UpdatePortalStep puts the pet into state 1 for the passage through a portal, and no battle
    // step may run during it.
    if (GetState() != 1)
        UpdateBattle(dt);
    if (UpdatePortalStep())
        return;
    // Fetched again, because the target may have been dropped or replaced since the start of the
    // method.
    target = GetAttackTarget();
    IAnimation* animation = GetCurrentAnimation();
    if (GetState() != kStateAttacking || !animation || !target)
    {
        // Whatever ends the attack also lets go of the prey, so a later attack does not start with
        // a rat already in its mouth.
        m_holdingPrey = false;
        return;
    }
    auto* msg = dynamic_cast<MsgExchange*>(target);
    const String& event = animation->GetEvent();
    if (target->IsType(kTypeRat) && !m_catHabits)
    {
        const float dx = target->GetPosition().x - GetPosition().x;
        SetFacing(static_cast<int8_t>(dx > 0.0f ? 1 : dx < 0.0f ? -1 : 0));
        if (event == String("catch"))
        {
            // Each event is cleared as soon as it is seen; otherwise the next frame would read the
            // same one and act on it twice.
            animation->ClearEvent();
            BBox bounds;
            target->GetBounds(bounds);
            if (bounds.Intersects(CatchBox()))
            {
                m_holdingPrey = true;
                if (msg)
                    msg->OnMessage(String("catch"), SimpleVariant(static_cast<int32_t>(-GetFacing())));
            }
        }
        else if (event == String("hide"))
        {
            animation->ClearEvent();
            if (m_holdingPrey)
            {
                // The pause begins only if a rat was really held. After a miss the pet may go for
                // the next one right away.
                m_ratPause = kRatPause;
                if (msg)
                    msg->OnMessage(String("hide"), SimpleVariant());
            }
            m_holdingPrey = false;
        }
        else if (animation->IsFinished())
            SetAttackTarget(nullptr);
    }
    else if (event == String("attack"))
    {
        animation->ClearEvent();
        // With cat habits one event makes the catch, without the box test or the carrying of the
        // other branch, and the target is dropped immediately.
        if (m_catHabits && target->IsType(kTypeRat))
        {
            m_ratPause = kRatPause;
            if (msg)
                msg->OnMessage(String("catch"), SimpleVariant(static_cast<int32_t>(-GetFacing())));
            SetAttackTarget(nullptr);
        }
        else
        {
            PlayPetSound("sounds/attack", GetPosition());
            if (Random::Float() < 0.4f)
                PlayPetSound("sounds/action1", GetPosition());
            target->ApplyDamage(this, GetAttackDamage(), 0);
        }
    }
    if (m_holdingPrey && GetAttackTarget())
    {
        // The prey is moved to the tongue in each frame it is held. Without a skeleton the offset
        // stays zero and the prey sits at the pet's own position.
        vec2f tongue(0.0f, 0.0f);
        if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(animation))
            tongue = skeleton->GetBonePosition("tongue_end", GetFacing(), 1.0f);
        if (auto* prey = dynamic_cast<AI*>(GetAttackTarget()))
            prey->PlaceAtPoint(GetPosition() + tongue);
    }
}

// ---- The big jump ----

int32_t Pet::CountClimbSteps(int32_t side) const
{
    const PathContainer* path = GetPath();
    if (!path)
        return 0;
    const vec2i own = GetCell();
    const std::vector<Ref<PathPoint>>& points = path->GetPoints();
    int32_t count = 0;
    int32_t row = own.y;
    // Counts the path's cells straight above the pet and accepts them only if the path then turns
    // to the given side on the row reached. From (5, 10) the path (5, 9), (5, 8), (6, 8) gives 2
    // for side 1 and 0 for side -1. A path that ends during the climb gives 0, as there is no edge
    // to land on.
    for (int32_t i = std::max(GetPathIndex(), 0); i < static_cast<int32_t>(points.size()); ++i)
    {
        const vec2i cell = points[static_cast<size_t>(i)]->Cell();
        if (cell.x == own.x && cell.y == row - 1)
        {
            ++count;
            row = cell.y;
            continue;
        }
        return cell.x == own.x + side && cell.y == row ? count : 0;
    }
    return 0;
}

bool Pet::TryBigJump()
{
    const int32_t left = CountClimbSteps(-1);
    // The path turns to one side at most, so a count of zero on the left is the sign to try the
    // right.
    const int32_t n = left > 0 ? left : CountClimbSteps(1);
    const int32_t direction = left == 0 ? 1 : -1;
    if (n < 1 || n > 3)
        return false;
    const bool water = IsInLiquid();
    const float size = CellSize();
    // On dry ground a leap takes 2 or 3 cells; a single one is left to the ordinary climb. In
    // water a single cell can do.
    if (!water && n < 2)
        return false;
    if (water && n == 1)
    {
        // In water one cell is worth a leap only when the climb's top lies well above the pet.
        const float top = static_cast<float>(GetCell().y - n) * size;
        if (std::fabs(GetPosition().y - top) <= 50.0f)
            return false;
    }
    static constexpr float kLift[] = {-250.0f, -300.0f, -370.0f};
    // The checks above keep n between 1 and 3, so the index stays within the table. Negative lifts
    // go up. Deep water at the next path cell weakens the leap: -300 becomes -200.
    float lift = kLift[n - 1];
    if (water)
        if (const PathContainer* path = GetPath())
            if (const PathPoint* next = path->GetPoint(0))
                if (const IGameWorld* world = IGameWorld::Of(GetWorld()))
                    if (const WorldCell* cell = world->GetCell(next->x, next->y); cell && cell->water > 2)
                        lift /= 1.5f;
    SetOwnJump(vec2f(20.0f * static_cast<float>(direction), lift), direction, kJumpDelay, kStateJumpUp);
    ChangeState(kStateJumpUp);
    m_jumping = true;
    m_landedOnEdge = false;
    const vec2i own = GetCell();
    // The corner between the pet's column and the one it turns to, at the floor of the top row.
    // From cell (5, 10) with n 2, a leap to the right aims at 6 and 9 cell sizes, one to the left
    // at 5 and 9.
    m_landingPoint =
        vec2f(static_cast<float>(own.x + (direction > 0 ? 1 : 0)) * size, static_cast<float>(own.y - n + 1) * size);
    return true;
}

void Pet::UpdateMovement()
{
    if (GetState() == kStateWalking)
    {
        // Walking means that no leap is under way, so its marks are reset before a new one is
        // tried. A leap that starts skips the base movement for this frame.
        m_jumping = false;
        m_landedOnEdge = false;
        if (GetAnimationIndex() == s_animBigJump)
            SetAnimation(kAnimStop);
        if (TryBigJump())
            return;
    }
    else if (m_jumping && IsMovementState6To8(GetState()))
    {
        // The first frame of the leap starts the animation; the later ones find it running and
        // either follow the edge or end the leap.
        if (GetAnimationIndex() != s_animBigJump && GetAnimation(s_animBigJump))
        {
            SetAnimation(s_animBigJump);
            PlayCurrentAnimation(false);
        }
        else if (IAnimation* animation = GetCurrentAnimation(); animation && GetAnimationIndex() == s_animBigJump)
        {
            if (animation->IsFinished())
            {
                // The leap is over: on with the path.
                m_jumping = false;
                m_landedOnEdge = false;
                SetStateRaw(kStateWalking);
                SetAnimation(kAnimStop);
                PlayCurrentAnimation(true);
            }
            else
                FollowJumpEdge(*animation);
        }
    }
    Creature::UpdateMovement();
}

void Pet::FollowJumpEdge(IAnimation& animation)
{
    // "jump_end" holds the pose until the paws reach the landing height.
    if (animation.GetEvent() == kJumpEndEvent)
    {
        animation.ClearEvent();
        animation.SetPaused(true);
    }
    vec2f edge(0.0f, 0.0f);
    if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(&animation))
        edge = skeleton->GetBonePosition(kEdgeBone, GetFacing(), 1.0f);
    // Since y grows downward, this holds once the paws are level with the landing point or above
    // it. With the point at 900, the pet at 950 and the bone at -60, the paws are at 890. The pet
    // is then set to 960, which puts the bone exactly on the point.
    if (!m_landedOnEdge && m_landingPoint.y >= GetPosition().y + edge.y)
    {
        animation.SetPaused(false);
        m_landedOnEdge = true;
    }
    // Landed: the paws stay on the wall's edge while the pose pulls the body up.
    if (m_landedOnEdge)
        PlaceAtPoint(m_landingPoint - edge);
}

void Pet::UpdateSwimming()
{
    // A leap out of the water takes the place of the swimming step in the frame it begins.
    if (GetState() == kStateWalking && IsInLiquid() && TryBigJump())
        return;
    Creature::UpdateSwimming();
}

bool Pet::UpdatePortalStep()
{
    if (GetState() != kStateWalking)
        return false;
    const PathContainer* path = GetPath();
    const PathPoint* point = path ? path->GetPoint(0) : nullptr;
    if (!point)
        return false;
    // An ordinary step also returns true, so UpdateHunting stops here for a walking pet with a
    // path point and does not reach its attack part.
    if (!(point->moveFlags & PathPoint::kThroughPortal))
    {
        m_holdingPrey = false;
        return true;
    }
    const vec2i exit = point->Cell();
    const vec2i own = GetCell();
    MPortal* portal = MPortal::FindAt(CellPos{own.x, own.y});
    // The portal is tested again at the moment of the step, as it may have changed since the path
    // was found. If it no longer serves, the walk is given up.
    if (!portal || !portal->IsUsable() || !portal->HasExitAt(CellPos{exit.x, exit.y}))
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
        return true;
    }
    portal->Teleport(this, CellPos{exit.x, exit.y});
    // The passage goes in front of the tasks still waiting, so the walk resumes after it. The
    // restoring task is given the present activity and state, so it must be made before the state
    // is set to 1 below.
    BeginFrontInsert();
    Add(new AI_TaskTeleporting(this, exit, 1.0f));
    Add(new AI_TaskSetState(this, GetActivity(), GetState()));
    EndFrontInsert();
    CommitFrontInsert();
    SetStateRaw(1);
    return true;
}

// ---- The path search ----

void Pet::CollectPathNeighbours(std::vector<PathPoint*>& out, PathPoint* cur, PathPoint* goal, PathMaker& maker)
{
    // The ordinary neighbours come first. The exits of a portal on this cell are then added as
    // further steps, so a path may lead through it.
    Creature::CollectPathNeighbours(out, cur, goal, maker);
    if (!cur)
        return;
    const MPortal* portal = MPortal::FindAt(CellPos{cur->x, cur->y});
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!portal || !world)
        return;
    for (const CellPos& cell : portal->GetLinkedCells())
    {
        if (cell.x == cur->x && cell.y == cur->y)
            continue;
        // A null result means that the search does not take the cell. The mark on the others tells
        // UpdatePortalStep to teleport and not to walk.
        if (PathPoint* next = maker.ExpandNode(vec2i(cell.x, cell.y), world->CellToIndex(cell.x, cell.y), cur))
        {
            next->moveFlags |= PathPoint::kThroughPortal;
            out.push_back(next);
        }
    }
}

bool Pet::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    // Fewer free-of-blocks cells than the over-height below the cell: a low wall to hop onto.
    int32_t solid = 0;
    for (int32_t i = 1; i <= m_overHeight; ++i)
        if (IsCellBlocked(neighbour.x, neighbour.y + i, false, neighbour))
            ++solid;
        else
            break;
    // With an over-height of 3, one or two blocked cells directly below the neighbour allow the
    // move. None or all three leave the decision to the base.
    if (solid > 0 && solid < m_overHeight)
        return true;
    return Creature::CanMoveUp(neighbour, node);
}

// ---- The record ----

void Pet::SaveState(IByteStream& stream)
{
    // The house id stands before the creature's record, and LoadState must read them in the same
    // order.
    FileUtils::WriteInt64(stream, static_cast<int64_t>(GetHouseId()));
    Creature::SaveState(stream);
}

bool Pet::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Records in the span between the two versions hold no house id. Reading one there would take
    // bytes of the creature's record and shift everything after it.
    if (version < SaveVersion::kPetHouseIdMissing || version >= SaveVersion::kPetHouseId)
    {
        uint64_t id = 0;
        if (!FileUtils::ReadId64(stream, id, version))
            return false;
        SetHouseId(id);
    }
    return Creature::LoadState(stream);
}

// The spawn hook registered at the top calls this; it works on the houses' timer and needs no pet
// to exist.
void Pet::UpdateSpawning(float dt) { PetHouseEntity::LowerPetTimer(dt); }
