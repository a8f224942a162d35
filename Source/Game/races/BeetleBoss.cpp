// The beetle boss: stage one's eggs and its turn into stage two, stage two's digging, walk and
// three strikes, and the record.
#include "Source/Game/races/BeetleBoss.h"

#include "Source/Game/ai/AI_TaskGoto.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskSetters.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/BeetleBiomeWorld.h"
#include "Source/Game/races/BeetleEgg.h"
#include "Source/Game/races/BeetleHiveRegistry.h"
#include "Source/Game/render/AniWait.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/BBox.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace
{
// The constant exists only so that its initialiser runs the registration before the game asks for
// the kind. The factory does not choose a stage; LoadParams does that from the definition.
[[maybe_unused]] const bool s_bossRow = MonstersManager::RegisterSpecies(
    "beetle_boss", [](const String& kind, World* world) -> Creature* { return new BeetleBoss(kind, world); });

// The dwarf in its three forms, the tesla and arrow towers; pets are hit but not sought.
constexpr int32_t kBossTargetKinds[] = {1, 41, 35874, 4121, 38947, 4123, 38948};
constexpr int32_t kBossHitPet = 1072;
// The attacks' names in slot order from 40.
constexpr const char* kBossAttackNames[] = {"attack_midfront", "attack_front", "attack_back"};
// The strike events that deal the hits.
constexpr const char* kBossHitEvents[] = {"attack_back", "attack_forw", "attack_middle"};
constexpr float kBossPushAhead = 200.0f;
// Rows and y grow downwards, so a negative push lifts the creature.
constexpr float kBossPushUp = -100.0f;

bool IsBossTargetKind(const IEnemyBase& object)
{
    for (int32_t kind : kBossTargetKinds)
        if (object.IsType(kind))
            return true;
    return false;
}

bool IsBossSeekable(const IEnemyBase& object)
{
    return object.IsAlive() && !object.IsOutOfReach() && IsBossTargetKind(object);
}

std::string BossAttributeOf(const TiXmlElement* node, const char* name)
{
    const char* text = node ? node->Attribute(name) : nullptr;
    return text ? std::string(text) : std::string();
}
} // namespace

BeetleBoss::BeetleBoss(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBeetleBoss);
}

BeetleBoss::~BeetleBoss()
{
    // The hive is found by id, so one that is already gone gives null and nothing is written.
    // Otherwise its queen link would go on naming a destroyed boss.
    if (BeetleHive* hive = Hive())
        hive->queen = nullptr;
}

// Only the id is kept and the hive is looked up on each use, so no pointer to it can go stale.
// Callers must test for null.
BeetleHive* BeetleBoss::Hive() const { return BeetleHiveRegistry::FindHive(m_hiveId); }

TiXmlElement* BeetleBoss::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    m_stage = XmlParam::ReadString(definition, "params/stage", String("stage1")) == String("stage2") ? 1 : 0;
    m_attackAnimation = kAttackMidFront;
    // The attacks take their own slots above the framework's names, whatever number the shared
    // name table gives those names.
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    // The list only grows here. Slots 40 to 42 need a size of 43, and a slot that no listed
    // animation fills keeps what it had.
    if (animations.size() < static_cast<size_t>(kAnimationSlots))
        animations.resize(static_cast<size_t>(kAnimationSlots));
    // A listed name is matched to its slot by its place in kBossAttackNames: "attack_back" has
    // index 2 and goes to slot 42. When a name is listed twice, the last animation that could be
    // made wins.
    if (const TiXmlElement* list = XmlParam::FindByPath(definition, "animations"))
        for (const TiXmlElement* ani = list->FirstChildElement("ani"); ani; ani = ani->NextSiblingElement("ani"))
            for (int32_t i = 0; i < 3; ++i)
                if (BossAttributeOf(ani, "name") == kBossAttackNames[i])
                    if (Ref<IAnimation> made = MakeListedAnimation(BossAttributeOf(ani, "ani")))
                        animations[static_cast<size_t>(kAttackMidFront + i)] = made;
    return definition;
}

// ---- The frame ----

void BeetleBoss::Update(float dt)
{
    // Here -1 means that nothing is kept. This runs before the body moves again, so the limit
    // lifted by OnLanded does not reach a later fall.
    if (m_keptFallHeight >= 0)
    {
        SetFallHeight(m_keptFallHeight);
        m_keptFallHeight = -1;
    }
    CheckGameEnd();
    // The walk velocity is not cleared here: the path step works it out after the body's move and
    // the next frame's move uses it, so clearing it kept the walker in place.
    if (m_stage == 0)
        SetCollides(false);
    AI_TaskManagerV2::Update(dt);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // The blocks in the body's way are broken before Monster::Update moves it, so the boss digs
    // first and moves after.
    if (m_stage == 1 && world)
        UpdateStageTwoBody();
    // Taken after the tasks have run and before the creature's update, so only a shift made by
    // that update is undone below.
    const vec2f placed = GetExactPosition();
    if (m_stage == 0)
    {
        SetVelocity(vec2f(0.0f, 0.0f));
        SetPushVelocity(vec2f(0.0f, 0.0f));
    }
    Monster::Update(dt);
    // Stage one passes through blocks, so the body's fall would sink it out of its pocket: it stays
    // where it was placed, alive or dead.
    if (m_stage == 0 && !(GetExactPosition() == placed))
    {
        SetPhysicsVelocity(vec2f(0.0f, 0.0f));
        PlaceAtPoint(placed);
    }
    if (m_stage == 1)
    {
        UpdateBattle(dt);
        // Stage two starts without collision so that it can fall through what lies above the
        // pocket. It becomes solid once both its own cell and the cell two rows higher are no
        // longer open sky.
        if (!Collides() && world)
        {
            const vec2i own = GetCell();
            if (!BeetleHiveRegistry::IsOpenSky(*world, own) &&
                !BeetleHiveRegistry::IsOpenSky(*world, vec2i(own.x, own.y - 2)))
            {
                SetCollides(true);
                SetBaseDrawLayer(kCoverLayer);
            }
        }
    }
    else
    {
        SetBaseDrawLayer(kOutsideLayer);
        const vec2i own = GetCell();
        // The grid test comes before the hidden test, which needs a cell inside. The flag is saved
        // with the boss, so the surroundings are revealed once.
        if (!m_revealed && world && world->IsInside(own.x, own.y) && !world->IsCellHidden(own.x, own.y))
        {
            m_revealed = true;
            BeetleBiomeWorld::RevealAround(GetWorld(), own, kRevealRadius);
        }
    }
    // Both tests are needed: Think sets the state before OnAnimationEvent has started the laying
    // animation. In between, the current animation is still the earlier one, and its end would
    // break off the laying at once.
    if (GetState() != kStateLaying || GetAnimationIndex() != kAnimLaying)
        return;
    IAnimation* animation = GetCurrentAnimation();
    if (animation && animation->GetEvent() == String("drop_egg"))
    {
        // The event is cleared so that one "drop_egg" yields one egg and is not seen again on the
        // next frame.
        animation->ClearEvent();
        DropEgg();
        return;
    }
    if (!animation || animation->IsFinished())
        SetState(kStateStanding);
}

// Breaks each filled front cell that the body's box covers. The caller must have checked the
// world, as it is used here without a test.
void BeetleBoss::UpdateStageTwoBody()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float height = static_cast<float>(GetHeight());
    BBox body = AI::GetBounds();
    // The box is set lower than the boss by 0.175 of its height: 35 units for a height of 200.
    body.SetPosition(GetPosition().x, GetPosition().y + height * 0.175f);
    std::vector<vec2i> cells;
    body.GetCells(cells);
    for (const vec2i& cell : cells)
        if (world->IsInside(cell.x, cell.y) && world->GetFrontBlockIndex(cell.x, cell.y) != -1)
            BeetleBiomeWorld::BreakBlock(GetWorld(), cell);
}

// Chooses the animation for the states this boss handles itself and leaves the rest to the
// monster. A fall runs in three steps: the animation starts, is held at "jump_end" while the boss
// is in the air, and plays on after OnLanded until its end makes the boss stand.
void BeetleBoss::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    if ((state == kStateFalling || state == kStateLanding) && GetAnimation(kAnimFall))
    {
        IAnimation* fall = GetAnimation(kAnimFall);
        if (GetAnimationIndex() == kAnimFall)
        {
            if (fall->GetEvent() == String("jump_end"))
            {
                fall->ClearEvent();
                fall->SetPaused(true);
            }
            else if (fall->IsFinished())
            {
                SetActivity(kActivityNone);
                SetState(kStateStanding);
            }
        }
        else
        {
            SetAnimation(kAnimFall);
            PlayCurrentAnimation(false);
        }
        RefreshEquipmentSlots(false);
        return;
    }
    if (state == kStateLaying)
    {
        if (GetAnimationIndex() != kAnimLaying)
        {
            SetAnimation(kAnimLaying);
            PlayCurrentAnimation(true);
        }
        RefreshEquipmentSlots(false);
        return;
    }
    if (state == kStateAttacking)
    {
        // The animation is started only when the slot differs, so repeated calls in the attacking
        // state do not restart it and its strike events can come up for DealHits.
        if (GetAnimationIndex() != m_attackAnimation)
        {
            SetAnimation(m_attackAnimation);
            PlayCurrentAnimation(false);
            RefreshEquipmentSlots(false);
        }
        return;
    }
    // Outside the attacking state, an index from 40 up is left over from an attack. It is put back
    // to the stop slot before the creature's own choice runs.
    if (GetAnimationIndex() >= kAttackMidFront)
        SetAnimationIndex(kAnimStop);
    Monster::OnAnimationEvent(dt);
}

// ---- Eggs ----

void BeetleBoss::Think()
{
    // Only a living stage one with an empty task queue, neither fleeing, escaping nor attacking,
    // goes on to consider an egg.
    const int32_t activity = GetActivity();
    if (!IsEmpty() || activity == kActivityFleeing || activity == kActivityAttack || activity == kActivityEscaping ||
        GetState() == kStateDead || m_stage != 0)
        return;
    const BeetleHive* hive = Hive();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // With odds of 0.1, a draw of 0.05 goes on and one of 0.4 ends the decision for this call.
    if (!hive || !world || Random::Float() >= kLayOdds)
        return;
    // A negative limit is raised to 0 first; cast directly to size_t it would become a huge number
    // and lift the cap.
    if (hive->eggs.size() >= static_cast<size_t>(std::max(0, hive->eggLimit)) || GetState() == kStateLaying)
        return;
    const vec2i own = GetCell();
    // Searches downwards for the first blocked cell and looks at the cell on top of it. From row
    // 10 with the floor at row 14, row 13 must hold no entity. The search ends at that first floor
    // either way, and a column without a floor gives no egg.
    for (int32_t y = own.y + 1; y < world->GetHeight(); ++y)
        if (world->IsCellBlocked(own.x, y, false, false, InvalidCellPosition))
        {
            if (!BeetleBiomeWorld::HasEntityAt(GetWorld(), vec2i(own.x, y - 1)))
                SetState(kStateLaying);
            return;
        }
}

BeetleEgg* BeetleBoss::DropEgg()
{
    BeetleEgg* egg = BeetleBiomeWorld::CreateEgg(GetWorld(), GetCell());
    if (!egg)
        return nullptr;
    vec2f at = GetPosition();
    // The bone's position is an offset from the boss that depends on its facing and scale. An
    // animation without a skeleton leaves the egg at the boss's own position.
    if (const auto* skeleton = dynamic_cast<const SpineAniWrapper*>(GetCurrentAnimation()))
    {
        const vec2f bone = skeleton->GetBonePosition("egg", GetFacing(), GetScale());
        at = vec2f(at.x + bone.x, at.y + bone.y);
    }
    at.y += static_cast<float>(GetHeight()) * 0.5f;
    egg->GetTransform()->SetPosition(at);
    egg->SetHiveId(m_hiveId);
    // The list's size is what Think compares with the egg limit, so an egg left out of it would
    // not count.
    if (BeetleHive* hive = Hive())
        hive->eggs.push_back(egg);
    return egg;
}

// ---- Death and the turn ----

void BeetleBoss::Die()
{
    if (m_stage != 0)
    {
        Monster::Die();
        return;
    }
    // Stage one does not die: its body stays, and stage two comes after the wait.
    if (m_turning)
        return;
    // The flag makes a second call return early; without it each further call would clear the
    // queue and start the wait again.
    m_turning = true;
    // The target searches here walk the active list, so the body lying there is no longer sought
    // or struck by them.
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
    SetState(kStateDead);
    AddAnimation(new AniWait(kTurnHold));
    // Earlier tasks are dropped first so that the wait begins at once. Update runs the queue
    // whatever the state is, so the wait and the "spawn" message to itself still work while the
    // boss is dead.
    AI_TaskManagerV2::Clear();
    Add(new AI_TaskWait(kTurnDelay));
    Add(new AI_TaskSendMessage(this, String("spawn")));
}

void BeetleBoss::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message != String("spawn"))
    {
        Monster::OnMessage(message, value);
        return;
    }
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!registry || !world)
        return;
    const vec2i own = GetCell();
    auto* second = dynamic_cast<BeetleBoss*>(registry->CreateCreature(String(kStageTwoKind), own, true, nullptr));
    if (!second)
        return;
    const float size = static_cast<float>(world->GetCellSize());
    // Keeps the column and sets only the height: from row 30 with cells of 60, stage two starts at
    // 25 * 60 = 1500.
    second->SetPosition(vec2f(second->GetPosition().x, static_cast<float>(own.y - kTurnRows) * size));
    // Collision stays off until Update finds the boss under cover; with it on, the blocks over the
    // pocket could stop the fall.
    second->SetCollides(false);
    second->SetBaseDrawLayer(kOutsideLayer);
    // Sharing the hive id makes WalkToGoal measure the distance from the same hive.
    second->SetHiveId(m_hiveId);
    second->SetState(kStateFalling);
    // The fall ends in the landing state, whose fall animation plays out before it stands.
    second->SetStateBeforeFall(kStateLanding);
}

// Resumes the held fall animation and lifts the fall height for one damage check. The height is
// kept only when none is kept yet: a second landing before the next Update would otherwise store
// the lifted maximum as the value to restore.
void BeetleBoss::OnLanded()
{
    if (IAnimation* animation = GetCurrentAnimation(); animation && animation->IsPaused())
        animation->SetPaused(false);
    // The landing's damage check follows this call and compares the cells fallen with the fall
    // height: lifted for this one check, the height is restored on the next frame.
    if (m_keptFallHeight < 0)
        m_keptFallHeight = GetFallHeight();
    SetFallHeight(std::numeric_limits<int32_t>::max());
}

void BeetleBoss::LightUpdate()
{
    const int32_t state = GetState();
    IAnimation* fall = GetAnimation(kAnimFall);
    if ((state != kStateFalling && state != kStateLanding) || !fall)
        return;
    // The same hold as in OnAnimationEvent, needed here because a skipped frame would let the fall
    // animation run past its event while the boss is still in the air.
    if (fall->GetEvent() == String("jump_end"))
    {
        fall->ClearEvent();
        fall->SetPaused(true);
    }
    RefreshEquipmentSlots(false);
}

bool BeetleBoss::IsNearView(float margin, bool zoomTest) const
{
    const Frustum* frustum = Frustum::InstanceIfExists();
    if (!frustum)
        return Monster::IsNearView(margin, zoomTest);
    const vec2f at = GetPosition();
    BBox body;
    body.SetMinMax(vec2f(at.x - 120.0f, at.y - 300.0f), vec2f(at.x + 120.0f, at.y + 180.0f));
    return frustum->IsRectVisible(body);
}

void BeetleBoss::PlayStepEffect(float dt)
{
    Monster::PlayStepEffect(dt);
    // Update asks the same question; m_endShown keeps the two callers from announcing the end
    // twice.
    CheckGameEnd();
}

void BeetleBoss::CheckGameEnd()
{
    if (m_endShown || m_stage != 1 || (GetState() != kStateDead && !IsDead()) || !GameSession::IsBiome())
        return;
    // The end waits for the death animation to finish; having no animation counts as finished.
    const IAnimation* animation = GetCurrentAnimation();
    if (animation && !animation->IsFinished())
        return;
    // The end is shown once: each call restarts the match's end countdown.
    m_endShown = true;
    // The flag is already set at this point, so a hook installed later is not called for this
    // death.
    if (s_gameEnd)
        s_gameEnd(GetPosition());
}

// ---- Stage two's fight ----

IEnemyBase* BeetleBoss::FindTarget()
{
    if (m_stage == 0)
        return nullptr;
    SetCandidateCount(0);
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return nullptr;
    const vec2i own = GetCell();
    // One factor is widened before the multiplication so that a large radius cannot overflow 32
    // bits. The radius is in cells, like the distances it is compared with.
    const int64_t radiusSq = static_cast<int64_t>(GetRadius()) * GetRadius();
    IEnemyBase* best = nullptr;
    // The start value also caps the choice at less than 100 cells. With a radius of 120, a target
    // 110 cells away (12100) is counted as a candidate but not returned.
    int64_t bestDistance = kNoTargetDistance;
    int32_t count = 0;
    for (IEnemyBase* object : enemies->GetActive())
    {
        if (object == static_cast<IEnemyBase*>(this) || !IsBossSeekable(*object) || IsRememberedAttacker(object))
            continue;
        const int64_t distance = object->CellDistanceSqTo(own);
        if (distance >= radiusSq)
            continue;
        ++count;
        // The strict comparison keeps the first of two equally near targets.
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
    }
    SetCandidateCount(count);
    return best;
}

BBox BeetleBoss::AttackBox(int32_t attack) const
{
    const float x = GetPosition().x;
    const float c = GetPosition().y + static_cast<float>(GetHeight() / 2);
    const float d = static_cast<float>(GetFacing() >= 0 ? 1 : -1);
    // For a boss at (1000, 500) of height 240 facing right, c is 620. The back box spans x 820 to
    // 1000 and y 500 to 620, the front box x 1120 to 1180 and y 440 to 620, and the middle one x
    // 1000 to 1120 and y 500 to 620. Facing left mirrors them about x.
    switch (attack)
    {
    case kAttackBack: return BBox::FromPoints(vec2f(x, c), vec2f(x - 180.0f * d, c - 120.0f));
    case kAttackFront: return BBox::FromPoints(vec2f(x + 120.0f * d, c), vec2f(x + 180.0f * d, c - 180.0f));
    default: return BBox::FromPoints(vec2f(x, c), vec2f(x + 120.0f * d, c - 120.0f));
    }
}

bool BeetleBoss::AnyTargetInBox(const BBox& box)
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return false;
    for (IEnemyBase* object : enemies->GetActive())
        if (IsBossSeekable(*object) && object->IntersectsBox(box))
            return true;
    return false;
}

// The vector is not emptied first, so the result tells of new finds only when the caller passes an
// empty one, as DealHits does.
bool BeetleBoss::CollectTargetsInBox(const BBox& box, std::vector<IEnemyBase*>& out)
{
    const EnemyManager* enemies = EnemyManager::InstanceIfExists();
    if (!enemies)
        return false;
    for (IEnemyBase* object : enemies->GetActive())
        if (object->IsAlive() && !object->IsOutOfReach() &&
            (IsBossTargetKind(*object) || object->IsType(kBossHitPet)) && object->IntersectsBox(box))
            out.push_back(object);
    return !out.empty();
}

void BeetleBoss::StartAttackAnimation(int32_t attack)
{
    // The state alone does not say which attack runs; OnAnimationEvent reads this slot to start
    // the animation and DealHits reads it to pick the box.
    m_attackAnimation = attack;
    SetState(kStateAttacking);
}

void BeetleBoss::UpdateBattle(float dt)
{
    (void)dt;
    // The framework's path step ends a walk that has no path, so it is switched off only for the
    // frames in which the boss walks to its goal by its own speed (see WalkToGoal).
    SetFollowsPath(true);
    if (m_stage == 0 || GetState() == kStateDead)
        return;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i own = GetCell();
    const int32_t d = GetFacing() >= 0 ? 1 : -1;
    if (GetState() != kStateAttacking)
    {
        IEnemyBase* found = FindTarget();
        // Squared cells: a target 2 columns and 2 rows away (8) is in reach, one 3 columns away
        // (9) is not.
        if (found && found->CellDistanceSqTo(own) < kStrikeDistanceSq)
        {
            // Only the sideways speed is stopped, so a fall goes on.
            SetVelocity(vec2f(0.0f, GetVelocity().y));
            // The tests run in order, each with a fresh draw. With draws even over 0 to 1 and a
            // target in all three boxes, the back attack comes up 20 % of the time, the front one
            // 0.8 * 0.3 = 24 % and the middle one 0.56 * 0.5 = 28 %. Otherwise the boss tries
            // again on the next update.
            if (Random::Float() < 0.2f && AnyTargetInBox(AttackBox(kAttackBack)))
                StartAttackAnimation(kAttackBack);
            else if (Random::Float() < 0.3f && AnyTargetInBox(AttackBox(kAttackFront)))
                StartAttackAnimation(kAttackFront);
            else if (Random::Float() < 0.5f && AnyTargetInBox(AttackBox(kAttackMidFront)))
                StartAttackAnimation(kAttackMidFront);
        }
        else
        {
            bool wall = false;
            for (int32_t r = 0; r < 3 && world && !wall; ++r)
            {
                // Looks two columns ahead at the boss's row and the two above: from (20, 10)
                // facing left these are (18, 10), (18, 9) and (18, 8). The front attack breaks the
                // same cells in DealHits, which is how it opens the way. Blocks with the no_break
                // property start no attack.
                const CellPos cell{own.x + 2 * d, own.y - r};
                if (world->IsCellBlocked(cell.x, cell.y, false, false, CellPos{own.x + d, own.y - r}) &&
                    !world->FrontBlockHasProperty(cell.x, cell.y, Prop_no_break))
                    wall = true;
            }
            if (wall)
                StartAttackAnimation(kAttackFront);
            else
            {
                IEnemyBase* follow = found;
                if (!follow)
                {
                    // With nobody found in the radius, the boss goes after whoever ApplyDamage
                    // last remembered, and forgets one that has died.
                    follow = GetAttackTarget();
                    if (follow && !follow->IsAlive())
                    {
                        SetAttackTarget(nullptr);
                        follow = nullptr;
                    }
                }
                // The goal (0, 0) stands for none. A goal once set is kept until WalkToGoal drops
                // or replaces it, so the boss heads for where the target was and not for its
                // present cell.
                if (m_goalCell == vec2i(0, 0) && follow)
                    m_goalCell = follow->GetCell();
                if (m_goalCell != vec2i(0, 0))
                    WalkToGoal();
            }
        }
    }
    if (GetState() == kStateAttacking)
        DealHits();
}

void BeetleBoss::WalkToGoal()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const float size = world ? static_cast<float>(world->GetCellSize()) : 60.0f;
    const vec2i own = GetCell();
    // The signed distance to the middle of the goal's column: column 12 with cells of 60 and the
    // boss at x 500 gives 720 + 30 - 500 = 250, so it walks right.
    const float h = static_cast<float>(m_goalCell.x) * size + size / 2.0f - GetPosition().x;
    // A goal within 60 units counts as reached, and one 8 or more columns away is given up; both
    // go to the reset at the end. From column 10, a goal in column 17 is walked to and one in
    // column 18 is dropped.
    if (std::fabs(h) > 60.0f && std::abs(own.x - m_goalCell.x) < kHiveColumns)
    {
        SetFacing(static_cast<int8_t>(h > 0.0f ? 1 : -1));
        const int32_t d = GetFacing();
        if (const BeetleHive* hive = Hive())
        {
            const int32_t offset = own.x - hive->cell.x;
            // Only a step that leads further away turns the boss round, so it can still walk back
            // from outside the limit. With the hive in column 50 and the boss in column 59 facing
            // right, the new goal is column 52. The 7 columns back must stay below kHiveColumns,
            // or the distance test above would drop that goal at once.
            if (std::abs(offset) > kHiveColumns && (offset > 0) == (d > 0))
            {
                m_goalCell = vec2i(own.x - kTurnBackColumns * d, own.y);
                return;
            }
        }
        SetVelocity(vec2f(static_cast<float>(d * GetWalkSpeed()), GetVelocity().y));
        SetState(kStateWalking);
        // A walk of its queue follows its path; this one only its speed.
        SetFollowsPath(!IsEmpty());
        return;
    }
    m_goalCell = vec2i(0, 0);
    // The remembered attacker goes together with the goal; if kept, it could set a new goal on the
    // next update.
    SetAttackTarget(nullptr);
    SetState(kStateStanding);
    SetVelocity(vec2f(0.0f, GetVelocity().y));
}

void BeetleBoss::DealHits()
{
    IAnimation* animation = GetCurrentAnimation();
    if (!animation)
        return;
    const String& event = animation->GetEvent();
    bool hit = false;
    for (const char* name : kBossHitEvents)
        hit = hit || event == String(name);
    if (!hit)
        return;
    // The event is compared before this call because the name may refer to the animation's own
    // string. Clearing it makes each strike event hit once.
    animation->ClearEvent();
    // The targets are gathered before any damage is dealt, since a death can take an object out of
    // the active list, as Die does here, while that list is being walked.
    std::vector<IEnemyBase*> struck;
    CollectTargetsInBox(AttackBox(m_attackAnimation), struck);
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const vec2i own = GetCell();
    const int32_t d = GetFacing() >= 0 ? 1 : -1;
    // Only the front attack breaks blocks, and it does so even when it strikes nobody.
    if (m_attackAnimation == kAttackFront && world)
        for (int32_t r = 0; r < 3; ++r)
            if (world->IsInside(own.x + 2 * d, own.y - r) && world->GetFrontBlockIndex(own.x + 2 * d, own.y - r) != -1)
                BeetleBiomeWorld::BreakBlock(GetWorld(), vec2i(own.x + 2 * d, own.y - r));
    for (IEnemyBase* object : struck)
    {
        object->ApplyDamage(this, GetAttack(), 0);
        auto* creature = dynamic_cast<AI*>(object);
        // A creature that is already being pushed gets no second impulse, so quick hits do not add
        // up.
        if (HasAttackPush() && creature && creature->GetPushVelocity() == vec2f(0.0f, 0.0f))
        {
            // The back attack throws its targets the other way: facing right, it pushes by -200
            // and the two front attacks by +200.
            const float side = m_attackAnimation == kAttackBack ? -1.0f : 1.0f;
            creature->AddImpulse(vec2f(side * kBossPushAhead * static_cast<float>(d), kBossPushUp));
        }
    }
    PlaySoundHere(GetHitSound());
}

void BeetleBoss::BeginAttack()
{
    IEnemyBase* target = GetAttackTarget();
    // An attack whose tasks are still queued is left to run; starting over on each call would keep
    // resetting its path.
    if (!target || (GetActivity() == kActivityAttack && !IsEmpty()))
        return;
    SetActivity(kActivityAttack);
    SetState(kStateWaitingForPath);
    // The old tasks go first, then the walk is queued ahead of the state change, so the strike
    // begins after the approach.
    AI_TaskManagerV2::Clear();
    Add(new AI_TaskGoto(this, new PathMaker(this, new PathContainer()), target->GetCell(), kActivityAttack, 3));
    Add(new AI_TaskSetState(this, kActivityAttack, kStateAttacking));
}

void BeetleBoss::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    Monster::ApplyDamage(attacker, amount, kind);
    // The attacker is remembered even outside the search radius; UpdateBattle follows it when
    // FindTarget finds nobody.
    if (m_stage == 1 && attacker && attacker != static_cast<IEnemyBase*>(this))
        SetAttackTarget(attacker);
}

// ---- Movement ----

bool BeetleBoss::FitsUnder(const AI& creature, const vec2i& neighbour)
{
    const IGameWorld* world = IGameWorld::Of(creature.GetWorld());
    const int32_t size = world ? world->GetCellSize() : 60;
    // With cells of 60, a creature 59 high passes without a test and one 60 high needs the cell
    // above to be free.
    if (creature.GetHeight() < size)
        return true;
    return !creature.IsCellBlocked(neighbour.x, neighbour.y - 1, false, neighbour);
}

bool BeetleBoss::IsNotHeld(const vec2i& neighbour, const SearchNode& node) const
{
    (void)neighbour;
    (void)node;
    return false;
}

bool BeetleBoss::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    // Both must agree: the headroom test only adds a condition to the monster's own rules.
    return FitsUnder(*this, neighbour) && Monster::CanMoveBetween(neighbour, node);
}

// ---- Saving ----

void BeetleBoss::SaveState(IByteStream& stream)
{
    // LoadState reads these fields in the same order and before the monster's data, so a change
    // here needs the same change there.
    FileUtils::WriteRaw64(stream, m_hiveId);
    FileUtils::WriteInt(stream, m_goalCell.x);
    FileUtils::WriteInt(stream, m_goalCell.y);
    FileUtils::WriteRaw8(stream, m_revealed ? 1 : 0);
    FileUtils::WriteInt(stream, m_attackAnimation);
    FileUtils::WriteInt(stream, GetDrawLayer());
    Monster::SaveState(stream);
}

bool BeetleBoss::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    vec2i goal(0, 0);
    uint8_t revealed = 0;
    int32_t attack = kAttackMidFront;
    int32_t layer = 0;
    // Everything is read into locals first, so a stream that ends early leaves the boss's own
    // fields unchanged.
    if (!FileUtils::ReadId64(stream, id) || !FileUtils::ReadInt(stream, goal.x) ||
        !FileUtils::ReadInt(stream, goal.y) || !FileUtils::ReadRaw8(stream, revealed) ||
        !FileUtils::ReadInt(stream, attack) || !FileUtils::ReadInt(stream, layer))
        return false;
    m_hiveId = id;
    m_goalCell = goal;
    m_revealed = revealed != 0;
    // A slot outside the three attacks would name no attack animation: the first one stands in.
    m_attackAnimation = attack >= kAttackMidFront && attack <= kAttackBack ? attack : kAttackMidFront;
    SetBaseDrawLayer(layer);
    return Monster::LoadState(stream);
}
