// The later steps of the dwarf's frame, after the movement base has moved it: the sleeping pose
// with its snoring and its effect, the pose of a paused dwarf, what a dwarf that moved on notes
// (the visit marks of the cells in its sight, danger objects under its goal, a stuck walk), a rider
// that seized it, getting out of lava, fire and deep water, the hair idle, losing grip on a rock
// or a crumbling block, the bubbles of a dwarf under water, the settling of a stopped dwarf, the
// pause behind a dwarf walking ahead, the shield and work markers of the animations, the end of a ranged approach, and the animal bag of a dwarf
// carrying a caught creature.
#include "Source/Game/dwarves/Worker.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathPoint.h"
#include "Source/Game/buildings/CrashVisitHistory.h"
#include "Source/Game/combat/MHorn.h"
#include "Source/Game/dwarves/FoeCell.h"
#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/WorldClock.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/Config.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kLaterEffectLayer = 97;
constexpr int32_t kLaterSleepingAnimation = 79;
constexpr int32_t kLaterRidingAnimation = 73;
constexpr int32_t kLaterLiftDownAnimation = 20;
constexpr int32_t kLaterDeviceMoveMode = 9;
constexpr int32_t kLaterBreakSkill = 217;
// A cell filled in all its five fifths: a dwarf in it is under water.
constexpr int32_t kLaterSubmerged = 5;
// Below this water level a stopped dwarf stands again.
constexpr int32_t kLaterSettleWater = 4;
// The slot of the "cantdo" animation in the creatures' animation table.
constexpr int32_t kLaterCantDoAnimation = 3;
// A dwarf that finds another walking just ahead waits this long before it goes on.
constexpr float kLaterTrafficPause = 0.7f;
constexpr int32_t kLaterNoTrafficMoveMode = 15;
// The animations seen from behind while a caught creature rides in the bag.
constexpr int32_t kLaterBackViewAnimations[] = {4, 5, 6, 7, 31, 32, 33, 64, 65, 66, 67};

World* LaterFrameWorldOf(Worker& dwarf) { return dwarf.GetWorld() ? dwarf.GetWorld() : CurrentWorld; }
} // namespace

// A playing snore fades out over a second and is forgotten.
void Worker::StopSnoring()
{
    if (!m_record.snoreSound)
        return;
    if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && m_frame.snoreInstance)
        sounds->FadeOutInstance(static_cast<SoundInstance*>(m_frame.snoreInstance.Get()), 1.0f);
    m_frame.snoreInstance = nullptr;
    m_record.snoreSound = 0;
}

// The later steps of the frame: the sleeping pose with its snoring and
// effect (woken by water or fire), the pose of a dwarf paused on a device, what a dwarf that
// moved on notes (visit marks, danger objects under its goal, a stuck walk), getting out of
// lava, fire and deep water or away from a rider, the hair idle, losing grip on a rock or a
// crumbling block, and the animal bag's animation.
void Worker::UpdateSleepPose()
{
    World* world = LaterFrameWorldOf(*this);
    Effecter* effects = Effecter::InstanceIfExists();
    if (GetState() != kStateSleeping)
    {
        // Outside sleep the snoring fades out and the effect stops.
        StopSnoring();
        if (m_record.sleepEffect != -1 && effects)
            effects->Stop(m_record.sleepEffect);
        m_record.sleepEffect = -1;
        return;
    }
    const vec2i at = GetOccupiedCell();
    if (world && world->IsInside(at.x, at.y))
    {
        const CellPos cell{at.x, at.y};
        const FireManager* fire = FireManager::InstanceIfExists();
        if (Water::GetWaterLevel(*world, cell) >= 2 || (fire && fire->IsBurning(cell)))
        {
            WakeUp();
            UpdateSleepPose();
            return;
        }
        if (!world->FrontBlockHasProperty(at.x, at.y, Prop_bed) && m_frame.sleepHeight < 0.0f)
            m_frame.sleepHeight = static_cast<float>(world->GetCellSize()) / 4.0f;
    }
    const vec2f position = GetExactPosition();
    if (!m_record.snoreSound)
    {
        m_record.snoreSound = 1;
        if (Sounds* sounds = Sounds::InstanceIfExists())
            m_frame.snoreInstance =
                sounds->Play(String(GetGender() == 1 ? "female_sleep" : "dwarf_sleep"), position, vec2f(0.0f, 0.0f));
    }
    if (m_record.sleepEffect == -1 && effects)
    {
        const vec2f over(position.x, position.y - static_cast<float>(GetHeight()));
        m_record.sleepEffect =
            effects->Play("sleep", &over, true, false, 0.0f, kLaterEffectLayer, 0.0f, true, false, 0.0f, 0.0f);
        HideWeaponAttachments();
    }
    m_needs.animationCode = static_cast<int8_t>(kLaterSleepingAnimation);
}

void Worker::UpdatePausedPose()
{
    if (GetState() != kStateTimedIdle)
        return;
    // Seated in a trolley; looking down from a cabin that carries it down.
    if (m_record.moveMode == kLaterDeviceMoveMode)
        m_needs.animationCode = static_cast<int8_t>(kLaterRidingAnimation);
    else if (m_record.moveMode == kMoveElevatorRide && IsLiftRiding())
        m_needs.animationCode = static_cast<int8_t>(kLaterLiftDownAnimation);
}

void Worker::UpdateMovedSteps()
{
    World* world = LaterFrameWorldOf(*this);
    if (!IsCellChanged() || !world)
        return;
    const vec2i at = GetOccupiedCell();
    if (!world->IsInside(at.x, at.y))
        return;
    // A stuck walk: the next point is a drop of more than one cell, or the dwarf stands on the
    // ground with points left and none of them at its cell.
    if (!IsSteered())
        if (const PathContainer* path = GetPath(); path && !path->GetPoints().empty())
        {
            const std::vector<Ref<PathPoint>>& points = path->GetPoints();
            const size_t next = std::min(static_cast<size_t>(std::max(GetPathIndex(), 0)), points.size() - 1);
            const bool onPath = std::any_of(points.begin(), points.end(),
                                            [&at](const Ref<PathPoint>& p) { return p && p->IsAt(at.x, at.y); });
            if ((points[next] && points[next]->chainCount > 1) ||
                (IsOnGround() && GetRemainingPathPoints() > 0 && !onPath))
                OnStuck();
        }
    static const HashString s_lastVisitTime("Worker_LastVisitTime");
    SendGlobalEvent(s_lastVisitTime, Arguments2<int32_t, int32_t>(at.x, at.y));
    // The cells within sight (one cell less than the sight radius) count as visited now: their
    // last-visit time in the grid (read by the rat nests and the tentacles) becomes the world
    // clock, and the visit history notes them.
    const int32_t reach = std::max(GetRadius() - 1, 0);
    CrashVisitHistory* history = CrashVisitHistory::InstanceIfExists();
    for (int32_t dy = -reach; dy <= reach; ++dy)
        for (int32_t dx = -reach; dx <= reach; ++dx)
        {
            const int32_t x = at.x + dx;
            const int32_t y = at.y + dy;
            if (dx * dx + dy * dy > reach * reach || !world->IsInside(x, y))
                continue;
            if (WorldCell* cell = world->GetCell(x, y))
                cell->visitTime = WorldClock;
            if (history)
                history->Touch(world->CellToIndex(x, y));
        }
    // A danger object under or over the goal, with no wall between, turns the dwarf back.
    if (!MayTakeJobs() || !MHorn::GetHorns().empty())
        return;
    const vec2i goal = GetPathGoal();
    for (const Ref<ItemEntity>& entity : world->GetItemEntities())
    {
        if (!entity || !entity->HasProperty(Prop_beware))
            continue;
        const vec2i cell = entity->GetCellPos();
        if (cell.x != goal.x)
            continue;
        const float reachRows = entity->GetParam(HashString("beware"), 3.0f);
        if (static_cast<float>(std::abs(goal.y - cell.y)) >= reachRows)
            continue;
        bool walled = false;
        for (int32_t y = std::min(goal.y, cell.y) + 1; y < std::max(goal.y, cell.y) && !walled; ++y)
            walled = world->IsCellBlocked(cell.x, y, true, false, InvalidCellPosition);
        if (walled)
            continue;
        AbortTask();
        StepOutOfCell();
        return;
    }
}

void Worker::UpdateGettingAway()
{
    World* world = LaterFrameWorldOf(*this);
    if (!world)
        return;
    const vec2i at = GetOccupiedCell();
    if (!world->IsInside(at.x, at.y))
        return;
    const CellPos cell{at.x, at.y};
    const int32_t state = GetState();
    const bool lava = Water::IsLavaCell(*world, cell);
    const int32_t water = Water::GetWaterLevel(*world, cell);
    if (IsHeldByRider() && state != kStateTimedIdle)
    {
        Flee(nullptr);
        return;
    }
    if (UpdateSettling())
        return;
    if (state == kStateStanding && m_frame.stateTime > 0.5f && lava)
    {
        StepOutOfCell();
        return;
    }
    if (state == kStateWaitingForPath && m_frame.stateTime > 0.5f && (water > 4 || lava))
    {
        StepOutOfCell();
        return;
    }
    if (state == kStateStanding && m_frame.stateTime > 0.2f)
        if (const FireManager* fire = FireManager::InstanceIfExists(); fire && fire->IsBurning(cell))
        {
            StepOutOfCell();
            return;
        }
    // Arrived a second ago but standing in water, on its surface or in lava: walk on out.
    if (state == kStateArrived && m_frame.stateTime > 1.0f && (IsInLiquid() || GetSurface() != 0 || lava))
        StepOutOfCell();
}

void Worker::UpdateHairIdle()
{
    m_record.stanceFlags[2] = 0;
    if (GetGender() != 1 || GetState() != kStateStanding || m_frame.stateTime <= 5.0f || !m_look.hatForced)
        return;
    if (VoduvResource::HasProperty(GetSlotItem(0), Prop_constant_hat))
        return;
    m_look.hatForced = true;
    m_look.hatWasHidden = false;
    SetActivity(kActivityHairIdle);
    SetState(kActivityHairIdle);
}

void Worker::UpdateGrip(float dt)
{
    m_frame.gripTime += dt;
    World* world = LaterFrameWorldOf(*this);
    if (!world || IsSteered() || IsSwimming())
        return;
    const vec2i at = GetOccupiedCell();
    if (!world->IsInside(at.x, at.y))
        return;
    const bool onRock =
        GetState() == kStateClimbing && !IsOnLadder() && m_record.moveMode != 15 && m_record.moveMode != 14;
    const BlockType* below = world->IsInside(at.x, at.y + 1) ? world->GetFrontBlock(at.x, at.y + 1) : nullptr;
    const bool crumbling = below && below->HasProperty(Prop_fall);
    if (!onRock && !crumbling)
        return;
    const Config& config = *Config::Instance();
    int32_t freeBelow = 0;
    for (int32_t y = at.y; freeBelow < config.nofallheight && world->IsInside(at.x, y + 1) &&
                           !world->IsCellBlocked(at.x, y + 1, true, false, InvalidCellPosition);
         ++y)
        ++freeBelow;
    if (freeBelow >= config.nofallheight)
        return;
    float chance = onRock ? static_cast<float>(config.chanceofbreak)
                          : below->properties.GetFloat(static_cast<PropertyEnum>(Prop_fall), 100.0f, 100.0f);
    chance = ScaleBySkill(kLaterBreakSkill, chance);
    if (m_frame.gripTime <= config.breakagaintime || static_cast<float>(Random::Int(100) + 1) >= chance ||
        world->FrontBlockHasProperty(at.x, at.y, Prop_rail))
        return;
    if (onRock)
    {
        // The climb was a step of its walk: on landing the walk goes on from where it fell (the
        // state left from an older fall would stand it still with its walk's activity for good).
        SetStateBeforeFall(kStateWalking);
        SetState(kStateFalling);
    }
    m_record.fallFlags[0] = 1;
    m_frame.gripTime = 0.0f;
    SetFallHeight(GetFallHeight() + 2);
}

void Worker::UpdateAnimalBag(float dt)
{
    if (m_record.carriedCreature == 0)
        return;
    const int32_t animation = GetAnimationIndex();
    const bool back = std::find(std::begin(kLaterBackViewAnimations), std::end(kLaterBackViewAnimations), animation) !=
                      std::end(kLaterBackViewAnimations);
    if (SpineAnimationEntity* bag = m_record.animalBag[back ? 1 : 0].Get())
        bag->Update(dt, false);
}

// The "bubbles" effect of a dwarf under water (the cell full, below the surface).
void Worker::UpdateBubbles()
{
    Effecter* effects = Effecter::InstanceIfExists();
    World* world = LaterFrameWorldOf(*this);
    const vec2i at = GetOccupiedCell();
    const int32_t water = world && world->IsInside(at.x, at.y) ? Water::GetWaterLevel(*world, CellPos{at.x, at.y}) : 0;
    // Only a dwarf with its cell full of water, below the surface and in play breathes bubbles.
    if (water < kLaterSubmerged || GetSurface() != 0 || IsOutOfPlay() || !effects)
    {
        if (m_record.bubblesEffect != -1 && effects)
            effects->Stop(m_record.bubblesEffect);
        m_record.bubblesEffect = -1;
        return;
    }
    // In front of the face: half a width to the side the dwarf faces, a quarter height up.
    const vec2f position = GetExactPosition();
    const float side = GetFacing() < 0 ? -1.0f : 1.0f;
    const vec2f mouth(position.x + side * static_cast<float>(GetWidth()) / 2.0f,
                      position.y - static_cast<float>(GetHeight()) / 4.0f);
    if (m_record.bubblesEffect == -1)
        m_record.bubblesEffect =
            effects->Play("bubbles", &mouth, true, false, 0.0f, kLaterEffectLayer, 0.0f, false, false, 0.0f, 0.0f);
    else
        effects->SetPosition(m_record.bubblesEffect, mouth);
}

// The settling of a stopped dwarf at rest; true when it stood again.
bool Worker::UpdateSettling()
{
    // Only a dwarf that was stopped while moving (the stopped state) stands again here once it
    // has come to rest; work, crafting, sleep, arrival, waiting and the held states keep their
    // state until their own routines end them.
    if (GetState() != kStateRefusing || IsActiveMovementState(GetState()) || GetVelocity().x != 0.0f || IsFlying())
        return false;
    // The refusal shrug is this state too: a dwarf with a can't-do animation plays it to its end,
    // and the animation choice then stands it again.
    const std::vector<Ref<IAnimation>>& animations = GetAnimations();
    if (animations.size() > static_cast<size_t>(kLaterCantDoAnimation) && animations[kLaterCantDoAnimation])
        return false;
    World* world = LaterFrameWorldOf(*this);
    const vec2i at = GetOccupiedCell();
    if (world && world->IsInside(at.x, at.y) && Water::GetWaterLevel(*world, CellPos{at.x, at.y}) >= kLaterSettleWater)
        return false;
    ChangeState(kStateStanding);
    return true;
}

// The pause behind a dwarf walking just ahead the same way.
void Worker::UpdateTraffic()
{
    const int32_t activity = GetActivity();
    if (IsSteered() || activity == kActivityNone || activity == kActivityFleeing || activity == kActivityTimedIdle ||
        IsSwimming() || m_record.moveMode == kLaterNoTrafficMoveMode)
        return;
    const PathContainer* path = GetPath();
    if (!path || path->GetPoints().empty())
        return;
    AIManager* manager = AIManager::Instance();
    if (!manager || !manager->IsBlockedAhead(this))
        return;
    // A sheltering dwarf slows down instead; any other waits a moment and goes on as before.
    if (m_record.shelterFlags[0])
        m_record.stanceFlags[2] = 1;
    else
        ResetToIdle(kLaterTrafficPause, activity, GetState(), false);
}

// The end of a ranged approach within the shot range.
void Worker::UpdateRangedApproach()
{
    if (!m_fight.approaching)
        return;
    const int32_t state = GetState();
    IEnemyBase* target = GetAttackTarget();
    const PathContainer* path = GetPath();
    if (GetActivity() == kActivityFight && m_fight.rangedStance && target && IsActiveMovementState(state) &&
        !IsMovementState6To8(state) && path && !path->GetPoints().empty())
    {
        // Close enough with the shot range: stop walking and take a firing position here.
        const float range = GetAttackRange();
        const vec2i at = GetOccupiedCell();
        const vec2i there = FoeCellOf(target);
        const float dx = static_cast<float>(there.x - at.x);
        const float dy = static_cast<float>(there.y - at.y);
        if (static_cast<float>(GetRemainingPathPoints()) < range && dx * dx + dy * dy < range * range &&
            CanEnterCell(at.x, at.y, true, true))
        {
            CancelRequests();
            PositionForShot();
        }
    }
    m_fight.approaching = 0;
}

// The markers of the current animation: the shield lowered and raised while fighting (the
// second shield flag cleared outside the fight).
void Worker::UpdateShieldMarkers()
{
    if (GetState() != kStateAttacking)
    {
        m_record.secondShield = 0;
        return;
    }
    IAnimation* animation = GetCurrentAnimation();
    if (!animation)
        return;
    // The fight animations lower and raise the shield at their markers.
    const String& marker = animation->GetEvent();
    if (marker == "block_lock")
    {
        animation->ClearEvent();
        m_record.poseFlags[1] = 0;
    }
    else if (marker == "block_unlock")
    {
        animation->ClearEvent();
        m_record.poseFlags[1] = 1;
    }
}

// The work and reload markers of states 2, 3 and 25, each used up once read.
void Worker::UpdateWorkMarkers()
{
    const int32_t state = GetState();
    if (state != kStateWorking && state != kStateCrafting && state != kStateAttacking)
        return;
    IAnimation* animation = GetCurrentAnimation();
    if (!animation || animation->GetEvent().empty())
        return;
    const String& marker = animation->GetEvent();
    // The blow of "attack" belongs to the work routine in states 2 and 3 and lands in the fight;
    // the gun markers play the held gun.
    if (marker == "attack" || marker == "gun_shot" || marker == "shot_begin")
    {
        if (state == kStateAttacking)
            OnFightMarker(*animation);
        return;
    }
    if (marker == "gun_reload" && state == kStateAttacking)
    {
        // The held gun's own reload sound.
        const VoduvResource* weapon = VoduvResource::Get(GetHeldWeapon());
        const std::string sound = weapon ? weapon->GetParam("sound_reload").c_str() : std::string();
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && !sound.empty())
            sounds->Play(String(sound.c_str()), GetExactPosition(), vec2f(0.0f, 0.0f));
        animation->ClearEvent();
        return;
    }
    if (marker == "load" && state == kStateAttacking)
    {
        // Reloaded out of reach: the dwarf looks for a firing position again.
        IEnemyBase* target = GetAttackTarget();
        if (target && m_fight.rangedStance && !IsSteered())
        {
            const float range = GetAttackRange() + 2.0f;
            const vec2i at = GetOccupiedCell();
            const vec2i there = FoeCellOf(target);
            const float dx = static_cast<float>(there.x - at.x);
            const float dy = static_cast<float>(there.y - at.y);
            if (dx * dx + dy * dy > range * range)
                PositionForShot();
        }
    }
    animation->ClearEvent();
}
