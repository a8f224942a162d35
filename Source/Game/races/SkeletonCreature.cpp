// The skeleton creature: parameters, the frame, goals and walks, sentries, going home, animation
// events, passability, death and its record (bone bridges and digging in SkeletonCreatureGround.cpp,
// fighting in SkeletonCreatureFight.cpp).
#include "Source/Game/races/SkeletonCreature.h"

#include "Source/Game/ai/CanDigs.h"
#include "Source/Game/ai/IPathThreat.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/ai/PathRetreat.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MissileWeapon.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/CreatureAnimationTable.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/GroundShaping.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IAnimation.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/GridGeometry.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/engLog.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <tinyxml.h>

namespace
{
// The factory's class row of the "params/ai" value.
[[maybe_unused]] const bool s_skeletonRow =
    MonstersManager::RegisterSpecies(SkeletonCreature::kAi, [](const String& kind, World* world) -> Creature* {
        // The capture-free lambda makes the creature for the factory, which looks the species up
        // by its ai value.
        return new SkeletonCreature(kind, world);
    });

// The draw layers of a risen skeleton and of one sinking into the ground.
constexpr int32_t kSkeletonLayerRisen = 83;
constexpr int32_t kSkeletonLayerSinking = 16;

// The goal cells of a goal search, kept likewise.
std::vector<vec2i> s_skeletonGoals;

// Ties an animation name from the definition to the fixed number the code plays it by.
struct SkeletonOwnName
{
    const char* name;
    int32_t number;
};
constexpr SkeletonOwnName kSkeletonOwnNames[] = {
    {"shield", SkeletonCreature::kAnimShield},
    {"move1", SkeletonCreature::kAnimMove1},
    {"move2", SkeletonCreature::kAnimMove2},
    {"move3", SkeletonCreature::kAnimMove3},
    {"shield_down", SkeletonCreature::kAnimShieldDown},
};

// A range "a-b" or "a|b" (one number stands for both ends); def when the key is absent.
vec2f ReadSkeletonRange(const TiXmlElement* definition, const char* path, const vec2f& def)
{
    // "3-5" gives 3 and 5, "4" gives 4 and 4, and "-2-6" gives -2 and 6, since the search for the
    // minus starts at the second character. A bar takes precedence, so "-2|-1" splits at the bar.
    const String text = XmlParam::ReadString(definition, path, String());
    if (text.empty())
        return def;
    const std::string value(text.c_str());
    size_t split = value.find('|');
    // A leading minus is a sign, not the separator.
    if (split == std::string::npos)
        split = value.find('-', 1);
    const float first = std::strtof(value.substr(0, split).c_str(), nullptr);
    const float second = split == std::string::npos ? first : std::strtof(value.substr(split + 1).c_str(), nullptr);
    return vec2f(first, second);
}

// Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2.
int32_t RoundSkeletonInt(float value) { return static_cast<int32_t>(std::floor(value + 0.5f)); }

} // namespace

SkeletonCreature::SkeletonCreature(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeSkeleton);
    SetDigAbility(new CanDigs(this));
    // The skeleton steps its own searches, walk-arounds and go-to walks included.
    SetUseGoToHandling(false);
}

SkeletonCreature::~SkeletonCreature() = default;

// The lookup handed to LoadOwnAnimations; -1 tells it that a name is not one of the skeleton's
// own.
int32_t SkeletonCreature::OwnAnimationNumber(const String& name)
{
    for (const SkeletonOwnName& own : kSkeletonOwnNames)
        if (name == own.name)
            return own.number;
    return -1;
}

// ---- Parameters ----

TiXmlElement* SkeletonCreature::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!definition)
        return definition;
    m_distanceRange = ReadSkeletonRange(definition, "params/distance", vec2f(0.0f, 0.0f));
    const vec2f tour = ReadSkeletonRange(definition, "params/tour_distance", vec2f(0.0f, 0.0f));
    m_tourDistance = vec2i(RoundSkeletonInt(tour.x), RoundSkeletonInt(tour.y));
    m_noStatic = XmlParam::ReadBool(definition, "params/no_static", false);
    m_bridgeBudget = XmlParam::ReadInt(definition, "params/builder", 0);
    m_maxHole = XmlParam::ReadInt(definition, "params/max_hole", kDefaultMaxHole);
    m_armourTesla = XmlParam::ReadFloat(definition, "params/armor_tesla", 1.0f);
    m_armourArrow = XmlParam::ReadFloat(definition, "params/armor_arrow", 1.0f);
    m_armourFireball = XmlParam::ReadFloat(definition, "params/armor_fireball", 1.0f);
    const TiXmlElement* params = definition->FirstChildElement("params");
    // The presence of the element alone makes an archer; its value is not read.
    m_archer = params && params->FirstChildElement("archer");
    // An archer keeps its own positioning: the chase does not path again to a moving target.
    SetRanged(m_archer);

    // The skeleton's own names, then its animations against its own table.
    s_namesRegistered = true;
    LoadOwnAnimations(*this, definition, kAnimTableSize, &SkeletonCreature::OwnAnimationNumber);

    // One of the move animations there are, at random.
    m_moveAnimation = PickPresentAnimation(*this, {kAnimMove, kAnimMove1, kAnimMove2, kAnimMove3}, kNoMoveAnimation);
    // The walk code tests GetAnimation before it switches, so a skeleton without a move animation
    // still moves and merely keeps the animation it has.
    if (m_moveAnimation == kNoMoveAnimation)
    {
        // None of them: the move animation keeps a number no animation has.
        static std::set<std::string> s_logged;
        const std::string kind(GetCreatureName().ToString().c_str());
        // The set is shared by all skeletons, so each kind is reported once and not once per
        // creature.
        if (s_logged.insert(kind).second)
            engLog::Instance()->Write(engLogMessage(
                engLogWarning, "skeleton \"" + kind + "\": none of the animations move, move1, move2, move3"));
    }
    // Between 0.8 and 1.2, drawn once per load, so a group does not march in step.
    m_speedFactorDrawn = 1.2f - 0.4f * Random::Float();
    return definition;
}

// Damage kinds without a value of their own give 1, which is also the default LoadParams uses for
// the three that have one.
float SkeletonCreature::GetArmour(int32_t kind) const
{
    switch (kind)
    {
    case kDamageTesla: return m_armourTesla;
    case kDamageArrow: return m_armourArrow;
    case kDamageFireball: return m_armourFireball;
    default: return 1.0f;
    }
}

// ---- The frame ----

bool SkeletonCreature::IsOutOfPlay() const
{
    // Update asks this again after each step that can change the answer, so that a skeleton that
    // has died, been taken hold of or set off for home starts no goal or fight in the same frame.
    return IsDead() || GetActivity() == kActivityGoingHome || IsHeld() || !IsCreatureActive();
}

// Timers come first, then the activities that own the frame (rising and going home), digging, the
// monster's frame, the turn for home by day, and last the building, goals and fighting. A
// going-home skeleton can leave early, before the monster's frame runs.
void SkeletonCreature::Update(float dt)
{
    m_goalCooldown -= dt;
    m_followTime += dt;
    if (m_repathCooldown > 0.0f)
        m_repathCooldown -= dt;
    if (m_homeCountdown > 0.0f)
        m_homeCountdown -= dt;

    // A sentry is put back to standing every frame, whatever another system asked of it. Centring
    // is let through so that it can finish settling in its cell.
    if (m_static && GetState() != kStateCentring)
    {
        SetActivity(kActivityNone);
        SetStateRaw(kStateStanding);
    }

    const int32_t activity = GetActivity();
    if (activity == kActivityRising)
    {
        // The rise's tween carries the skeleton: a reborn one keeps falling on, and without this
        // its fall speed would build up under the tween and drop it into the ground below its
        // bones, with its block collision still off, the moment the tween ends.
        if (Count() != 0)
            SetPhysicsVelocity(vec2f(0.0f, 0.0f));
        // The tween has ended, so collision, gravity and the normal draw layer come back together.
        if (Count() == 0)
        {
            SetCollides(true);
            SetGravity(true);
            SetBaseDrawLayer(kSkeletonLayerRisen);
        }
    }
    else if (activity == kActivityGoingHome)
    {
        if (GetState() == kStateWaitingForPath && GetPathMan())
        {
            bool allFailed = false;
            // The caller owns the entry StepPaths returns and must delete it. The walk itself uses
            // the path from GetPath.
            if (PathStruct* found = StepPaths(allFailed))
            {
                delete found;
                m_requestPending = false;
                StopAll();
                StartWalking();
            }
            else if (allFailed)
            {
                // No way home was found, so the skeleton counts as arrived and sinks into the
                // ground where it stands.
                m_requestPending = false;
                StopAll();
                SetStateRaw(kStateArrived);
            }
        }
        // Reached once the walk home is over. The pending flag keeps a skeleton that still waits
        // for its path from sinking too early.
        if (!IsActiveMovementState(GetState()) && !m_requestPending)
        {
            if (IsEmptied())
            {
                // Calls the base directly, so the boss count in this class's Die does not run for
                // a skeleton that went home.
                AI::Die();
                return;
            }
            // While the sinking tweens run, only they are stepped; returning here keeps the
            // monster's frame from moving the body meanwhile.
            if (IsAnyPlaying())
            {
                UpdateAnimations(dt);
                return;
            }
            StartSinking();
            return;
        }
    }
    else if (activity == kActivityWander && GetState() == kStateArrived && m_goalCooldown <= 0.0f)
        SearchGoal();

    // The dig component is stepped before the strike below, so the strike reads the target as it
    // stands this frame.
    if (CanDigs* dig = GetDigAbility())
        dig->Update(dt);

    // Dig strikes on the animation's "attack" event.
    if (GetState() == kStateDigging)
        if (IAnimation* animation = GetCurrentAnimation())
            if (animation->GetEvent() == "attack")
            {
                // The event is cleared at once, or the same swing would strike again on the next
                // frame.
                animation->ClearEvent();
                CanDigs* dig = GetDigAbility();
                const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
                if (dig && world)
                {
                    const vec2i cell = dig->GetTarget();
                    if (world->TestCellFlags(cell.x, cell.y, kBuiltFlag))
                    {
                        SetAttacksDevices(true);
                        const Frustum* frustum = Frustum::InstanceIfExists();
                        // The second argument is true when the spot is off screen, and also when
                        // there is no frustum to ask.
                        ReportBuildingAttackAt(cell, !frustum || !frustum->IsPointVisible(GetPosition()));
                    }
                    dig->StrikeBlock(GetAttack());
                }
            }

    Monster::Update(dt);
    if (IsOutOfPlay())
        return;

    if (const IGameWorld* world = IGameWorld::Of(GetMoveWorld()))
    {
        // Sentries are included: this comes before the static check below, and ReturnHome takes
        // the sentry flags off.
        const int32_t phase = world->GetDayPhase();
        if (phase == kPhaseDay || phase == kPhaseDawnEnd)
        {
            ReturnHome();
            if (IsOutOfPlay())
                return;
        }
    }
    // A sentry stands idle, which UpdateActivities would take as a cue to look for a zombie or a
    // goal.
    if (m_static)
        return;

    const int32_t state = GetState();
    if (state == kStateWalking || state == kStateCentring || state == kStateToLeftSide || state == kStateToRightSide ||
        state == kStateBuilding)
        UpdateBridgeBuilding();

    UpdateActivities();

    // Without an activity nothing would step the search it waits for. Standing again, it chooses
    // something new on the next frame.
    if (GetActivity() == kActivityNone && GetState() == kStateWaitingForPath)
        SetStateRaw(kStateStanding);

    if (m_archer && m_mayShoot && GetActivity() == kActivityAttack && GetState() == kStateWalking)
        if (const IEnemyBase* target = GetAttackTarget())
        {
            const int64_t radius = GetRadius();
            // Both sides are squares, so no root is needed; the 64-bit radius keeps the product
            // from overflowing.
            if (CellsSq(target->GetCell(), GetCell()) <= radius * radius)
                PositionArcher();
        }

    UpdateBattle(dt);
}

// Has three outcomes: an entry when a path was found, null with allFailed set when the searches
// ended in failure, and null with allFailed clear while they still run. Without a path manager it
// reports failure, so that a caller does not wait forever.
PathStruct* SkeletonCreature::StepPaths(bool& allFailed)
{
    allFailed = false;
    PathMan* paths = GetPathMan();
    if (!paths)
    {
        allFailed = true;
        return nullptr;
    }
    bool taken = false;
    PathStruct* found = paths->PopFinished(taken);
    allFailed = !found && taken;
    return found;
}

// Moves the current activity on by one step. A standing skeleton without one goes to its portal
// target, follows a zombie, or seeks a goal; the path results then start the walk, and its end
// leads to EndOfPath.
void SkeletonCreature::UpdateActivities()
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if ((activity == kActivityGoTo || activity == kActivitySeekGoal) && state == kStateArrived)
    {
        EndOfPath();
        return;
    }
    if (activity == kActivityFollowZombie)
    {
        if (state == kStateArrived)
        {
            SetActivity(kActivityNone);
            SetStateRaw(kStateStanding);
        }
        else if (state == kStateWaitingForPath)
        {
            // The state says a search is running but there is no manager to run it, so the search
            // is made anew.
            if (!GetPathMan())
            {
                FollowZombie();
                return;
            }
            bool allFailed = false;
            if (PathStruct* found = StepPaths(allFailed))
            {
                // The value given with the request is an index into the candidate list, so it
                // still names the right zombie after the requests were sorted by distance.
                const size_t index = static_cast<size_t>(found->value);
                const Creature* candidate = index < m_zombieCandidates.size() ? m_zombieCandidates[index] : nullptr;
                // The zombie is taken only while the enemy registry still holds it.
                const EnemyManager* enemies = EnemyManager::InstanceIfExists();
                const MonstersManager* registry = MonstersManager::InstanceIfExists();
                // The stored pointer may be out of date, as the search can take several frames.
                // The zombie is therefore taken from the registry's own list, by comparing
                // addresses.
                if (candidate && enemies && registry && enemies->IsActive(candidate))
                    for (Creature* creature : registry->GetCreatures())
                        if (creature == candidate)
                            m_zombie.Set(creature);
                m_zombieCandidates.clear();
                delete found;
                SetPathIndex(0);
                SetState(kStateWalking);
            }
            else if (allFailed)
            {
                // No zombie can be reached, so the skeleton turns to goals. The no-goal state
                // makes the next call run SearchGoal.
                m_zombie.Set(nullptr);
                m_zombieCandidates.clear();
                SetActivity(kActivitySeekGoal);
                SetStateRaw(kStateNoGoal);
            }
        }
        return;
    }
    if (activity == kActivitySeekGoal)
    {
        if (state == kStateNoGoal)
            SearchGoal();
        else if (state == kStateWaitingForPath)
        {
            if (!GetPathMan())
            {
                SearchGoal();
                return;
            }
            bool allFailed = false;
            PathStruct* found = StepPaths(allFailed);
            // A failed search starts a walk too: the skeleton goes as far as the path reaches, and
            // EndOfPath decides what follows. Deleting a null entry does nothing.
            if (found || allFailed)
            {
                delete found;
                StartWalking();
            }
        }
        return;
    }
    if ((activity == kActivityGoTo || activity == kActivityWander) && state == kStateWaitingForPath)
    {
        // Go-to walks and walk-arounds: the found path, or as far as the search reached.
        bool allFailed = false;
        PathStruct* found = StepPaths(allFailed);
        if (found || allFailed)
        {
            delete found;
            StartWalking();
        }
        return;
    }
    if (activity == kActivityNone && state == kStateStanding)
    {
        // A target of (0, 0) means the portal gave none, and the skeleton behaves like any other.
        // With kNoCell it stays where it is.
        if (IsBornInPortal() && GetPortalTarget() != vec2i(0, 0))
        {
            if (GetPortalTarget() != kNoCell)
                GoTo(GetPortalTarget(), false);
        }
        else if (m_followTime < kFollowSeconds)
            FollowZombie();
        else
        {
            m_zombie.Set(nullptr);
            SearchGoal();
        }
    }
}

bool SkeletonCreature::StartWalking()
{
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    // The dig is cancelled before the path index is reset, so the new walk does not begin with a
    // block of the old one as its target.
    StopDig();
    SetPathIndex(0);
    ResetStuckFrames();
    SetState(kStateWalking);
    // A path that holds no step ends at once.
    const PathContainer* path = GetPath();
    // A path of one point is only the cell it stands in. Marked as arrived, the skeleton goes on
    // to its next decision instead of walking nowhere.
    if (!path || path->points.size() <= 1)
        SetStateRaw(kStateArrived);
    return true;
}

void SkeletonCreature::SetCell(int32_t x, int32_t y)
{
    Monster::SetCell(x, y);
    // Placing the skeleton also moves its home, so code that places it for another reason must put
    // the home back, as LoadState does.
    m_homeCell = vec2i(x, y);
}

// Leaving the digging state by any route through here cancels a dig that still has a target, so no
// half-finished dig stays behind.
void SkeletonCreature::SetState(int32_t code)
{
    if (GetState() == kStateDigging && code != kStateDigging)
        if (CanDigs* dig = GetDigAbility())
            if (dig->GetTarget() != kNoCell)
                dig->Cancel();
    Monster::SetState(code);
}

void SkeletonCreature::StopDig()
{
    if (GetState() != kStateDigging)
        return;
    if (CanDigs* dig = GetDigAbility())
        dig->Cancel();
}

// ---- Goals and walks ----

void SkeletonCreature::SearchGoal()
{
    if (m_goalCooldown > 0.0f)
        return;
    // Set before the goals are gathered, so a search that finds none also waits its full time
    // before the next.
    m_goalCooldown = Config::Instance()->doagaintime;
    s_skeletonGoals.clear();
    World* world = GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (world && cells)
    {
        GroundShaping::CollectHouseCells(*world, s_skeletonGoals);
        for (const Ref<ItemEntity>& entity : cells->GetItemEntities())
        {
            if (!entity)
                continue;
            const vec2i at = entity->GetCellPos();
            // Items in unexplored cells are passed over, so skeletons do not walk to things in the
            // dark.
            if (!cells->TestCellFlags(at.x, at.y, kUnexploredFlag))
                s_skeletonGoals.push_back(at);
        }
    }
    m_zombieCandidates.clear();
    // Without a goal the search ends at once, with no path manager made.
    if (s_skeletonGoals.empty())
    {
        ReturnHome();
        return;
    }
    PathMan* paths = RenewPathMan();
    const vec2i from = GetCell();
    // One request per goal, all starting from the same cell. They are sorted by distance
    // afterwards, once the whole list is in.
    for (const vec2i& goal : s_skeletonGoals)
        paths->AddSkeletonRequest(from, goal, PathContainer::kOnGoal, 0);
    paths->SortByDistance();
    SetActivity(kActivitySeekGoal);
    SetStateRaw(kStateWaitingForPath);
}

// Keeps company with the zombie it has while near enough, and otherwise lets it go or searches for
// one. With a follow distance of 3 the reach is 4, so squared distances below 16 keep it.
void SkeletonCreature::FollowZombie()
{
    const vec2i own = GetCell();
    if (const AI* zombie = m_zombie.Get())
    {
        const int64_t reach = static_cast<int64_t>(m_followDistance) + 1;
        if (CellsSq(zombie->GetCell(), own) < reach * reach)
            return;
        m_zombie.Set(nullptr);
        SetActivity(kActivityNone);
        SetStateRaw(kStateStanding);
        return;
    }
    m_followDistance = Random::Range(static_cast<int>(m_distanceRange.x), static_cast<int>(m_distanceRange.y));
    m_zombieCandidates.clear();
    // The path manager is made with the first zombie: without any the search ends at once.
    PathMan* paths = nullptr;
    if (const MonstersManager* registry = MonstersManager::InstanceIfExists())
        for (Creature* creature : registry->GetCreatures())
        {
            // Zombies that already follow another are skipped, so the skeleton picks one that
            // leads.
            if (!creature || creature->IsGone() || creature->GetTypeCode() != kTypeZombie ||
                creature->GetActivity() == kActivityFollowZombie)
                continue;
            if (!paths)
                paths = RenewPathMan();
            // The request carries the list's size before the push, which is the index the zombie
            // gets on the next line. The two lines must stay in this order.
            paths->AddSkeletonZombieRequest(own, creature->GetCell(), PathContainer::kOnGoal,
                                            static_cast<int32_t>(m_zombieCandidates.size()));
            m_zombieCandidates.push_back(creature);
        }
    if (!paths)
    {
        SetActivity(kActivitySeekGoal);
        SetStateRaw(kStateNoGoal);
        return;
    }
    paths->SortByDistance();
    // The clock starts only when a search was really made; UpdateActivities measures
    // kFollowSeconds from here.
    m_followTime = 0.0f;
    SetActivity(kActivityFollowZombie);
    SetStateRaw(kStateWaitingForPath);
}

// The target is remembered even when the cooldown refuses the walk. A refusal returns false and
// changes neither activity nor state, while force skips the cooldown.
bool SkeletonCreature::GoTo(const vec2i& point, bool force)
{
    m_targetPoint = point;
    if (m_repathCooldown > 0.0f && !force)
        return false;
    SetActivity(kActivityGoTo);
    m_repathCooldown = Config::Instance()->doagaintime;
    m_zombieCandidates.clear();
    RenewPathMan()->AddSkeletonRequest(GetCell(), point, PathContainer::kOnGoal, 0);
    SetStateRaw(kStateWaitingForPath);
    return true;
}

void SkeletonCreature::EndOfPath()
{
    const vec2i cell = GetCell();
    const PathContainer* path = GetPath();
    const bool reached = path && path->found != 0;
    // Both cells beside it are tested at its own height. A skeleton that missed its goal and has a
    // wall on at least one side becomes a sentry; one that reached it or stands in the open
    // wanders.
    const bool leftFree = !IsCellBlocked(cell.x - 1, cell.y, false, cell);
    const bool rightFree = !IsCellBlocked(cell.x + 1, cell.y, false, cell);
    if (m_noStatic || reached || (leftFree && rightFree))
    {
        Wander(m_tourDistance.x, m_tourDistance.y, true);
        return;
    }
    BecomeSentry();
}

// Compares whole cells, leaves this skeleton itself out and counts only those with the sentry flag
// set.
bool SkeletonCreature::HasSentryAtCell(const vec2i& cell) const
{
    const MonstersManager* registry = MonstersManager::InstanceIfExists();
    if (!registry)
        return false;
    for (Creature* creature : registry->GetCreatures())
    {
        // The cell first: the cast only for a creature standing there.
        if (!creature || creature->GetCell() != cell)
            continue;
        const auto* other = dynamic_cast<const SkeletonCreature*>(creature);
        if (other && other != this && other->m_sentry && other->GetCell() == cell)
            return true;
    }
    return false;
}

void SkeletonCreature::BecomeSentry()
{
    if (m_noStatic)
        return;
    const vec2i cell = GetCell();
    if (HasSentryAtCell(cell))
    {
        const vec2i next = GetNextCell();
        // A second sentry in one cell is not allowed. If its next cell is blocked it drops its
        // activity and stands, to choose again; otherwise it keeps walking past.
        if (next != cell && IsCellBlocked(next.x, next.y, false, cell))
        {
            SetActivity(kActivityNone);
            SetStateRaw(kStateStanding);
        }
        return;
    }
    // The count limits the risings: once it reaches s_rebornMax, later skeletons take up their
    // post without one.
    if (s_rebornCount < s_rebornMax)
    {
        ++s_rebornCount;
        const bool ownTarget = IsBornInPortal() && GetPortalTarget() != vec2i(0, 0);
        RaiseFromBones(ownTarget);
    }
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    // A skeleton whose cell is blocked dies here, before the sentry flags are set.
    if (world && world->IsCellBlocked(cell.x, cell.y, false, false, CellPos{cell.x, cell.y}))
    {
        AI::Die();
        return;
    }
    m_sentry = true;
    m_static = true;
    // Sentries often stand against blocks, so from here on being inside one does not kill them.
    SetDiesInBlocks(false);
    ChangeState(kStatePathBroken);
}

void SkeletonCreature::ReturnHome()
{
    const int32_t activity = GetActivity();
    // A skeleton already on its way or in a fight is left alone, unless it is digging: then even
    // an attacker breaks off.
    if (GetState() != kStateDigging && (activity == kActivityGoingHome || activity == kActivityAttack))
        return;
    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    World* full = GetMoveWorld();
    const vec2i cell = GetCell();
    // Only skeletons near the surface turn back. With the horizon at row 10, row 12 still passes
    // and row 13 does not, since rows grow downwards; a third block in the cell also keeps the
    // skeleton there.
    if (!world || !full || cell.y - 2 > world->GetHorizonRow() || GroundShaping::ThirdBlockIndex(*full, cell) != -1)
        return;
    if (m_homeCountdown == -1.0f)
        m_homeCountdown = Random::Float() * 3.0f;
    else if (m_homeCountdown > 0.0f)
        return;
    StopDig();
    SetActivity(kActivityGoingHome);
    SetVelocity(vec2f(0.0f, 0.0f));
    SetPhysicsVelocity(vec2f(0.0f, 0.0f));
    // Both flags must go, or Update would put the skeleton back to standing every frame and it
    // would never leave its post.
    m_static = false;
    m_sentry = false;
    RequestHomePath();
}

void SkeletonCreature::RequestHomePath()
{
    m_zombieCandidates.clear();
    RenewPathMan()->AddSkeletonRequest(GetCell(), m_homeCell, PathContainer::kOnGoal, 0);
    // Tells the going-home branch of Update to wait. It is cleared there once the search has
    // ended, either way.
    m_requestPending = true;
    SetStateRaw(kStateWaitingForPath);
}

void SkeletonCreature::StartSinking()
{
    StopAll();
    const vec2f from = GetPosition();
    // Moves down by the skeleton's own height in one second, while the fade takes a second and a
    // half and so outlasts the movement. Collision and gravity are off, or the ground would hold
    // the body up.
    AddAnimation(new AniMove(from, vec2f(from.x, from.y + static_cast<float>(GetHeight())), 1.0f));
    AddAnimation(new AniFadeOut(1.5f));
    SetCollides(false);
    SetGravity(false);
    SetBaseDrawLayer(kSkeletonLayerSinking);
}

void SkeletonCreature::UpdateMovement()
{
    const int32_t state = GetState();
    // The dig cell is chosen before the movement, and may change the state; that is why the state
    // is read again below.
    if (IsOnGround() && (state == kStateWalking || state == kStateClimbing || state == kStateFalling))
        ChooseDigCell();
    if (GetState() == kStateWalking || GetState() == kStateClimbing)
    {
        const vec2i cell = GetCell();
        vec2i next;
        vec2i third;
        StepCells(next, third);
        const bool nextUp = next.x == cell.x && next.y < cell.y;
        const bool thirdUp = third.x == next.x && third.y < next.y;
        // The path climbs two cells straight up, but the cell above cannot be entered. Instead of
        // pushing against it, the skeleton takes up a post here.
        if (nextUp && thirdUp && !CanEnterCell(cell.x, cell.y - 1, false, true))
        {
            BecomeSentry();
            return;
        }
    }
    Monster::UpdateMovement();
    // Lowering the shield holds it in place sideways; the vertical speed stays, so it can still
    // fall.
    if (GetAnimationIndex() == kAnimShieldDown)
        SetVelocity(vec2f(0.0f, GetVelocity().y));
}

// ---- Animation ----

int32_t SkeletonCreature::MoveAnimationOrStop() const { return GetVelocity().x == 0.0f ? kAnimStop : m_moveAnimation; }

// Picks the animation for the state, the first matching case winning. The shield cases come before
// the walking ones, so a former sentry lowers its shield completely before any move animation can
// start.
void SkeletonCreature::OnAnimationEvent(float dt)
{
    const int32_t state = GetState();
    const int32_t current = GetAnimationIndex();
    if (state == kStateDead)
    {
        if (current > 39)
            SetAnimationIndex(kAnimStop);
    }
    else if (m_static)
    {
        if (current != kAnimShield)
        {
            SetAnimation(kAnimShield);
            PlayCurrentAnimation(true);
        }
    }
    else if (current == kAnimShield)
    {
        SetAnimation(kAnimShieldDown);
        PlayCurrentAnimation(false);
    }
    else if (current == kAnimShieldDown)
    {
        const IAnimation* animation = GetCurrentAnimation();
        if (!animation || animation->IsFinished())
            SetAnimation(kAnimStop);
    }
    else if (state == kStateBuilding)
    {
        if (current != kAnimVoduv)
        {
            SetAnimation(kAnimVoduv);
            PlayCurrentAnimation(false);
        }
    }
    else if (!IsMovementState6To8(state))
    {
        if (state == kStateWalking || IsMovementState18To20(state))
        {
            const int32_t wanted = MoveAnimationOrStop();
            // Switching only to an animation that differs and exists keeps a running one from
            // starting over each frame.
            if (wanted != current && GetAnimation(wanted))
            {
                SetAnimation(wanted);
                PlayCurrentAnimation(true);
            }
        }
        else if (current > 39)
            SetAnimationIndex(kAnimStop);
    }
    Monster::OnAnimationEvent(dt);
}

// ---- Passability ----

bool SkeletonCreature::IsOpenForDigger(const Monster& digger, int32_t x, int32_t y)
{
    World* world = digger.GetMoveWorld();
    const IGameWorld* cells = IGameWorld::Of(world);
    if (!world || !cells)
        return false;
    if (GroundShaping::FrontBlockHasProperty(*world, vec2i(x, y), Prop_path_permeable))
        return true;
    if (digger.GetActivity() != kActivityAttack && cells->TestCellFlags(x, y, kBuiltFlag))
    {
        const BlockType* front = cells->GetFrontBlock(x, y);
        if (front && !front->HasPropertyOrBase(Prop_no_break))
            return true;
    }
    return false;
}

bool SkeletonCreature::IsCellBlocked(int32_t x, int32_t y, bool flag, const vec2i& from) const
{
    // The flag lets diggable cells count as open; without it the monster's own rule decides alone.
    if (flag && IsOpenForDigger(*this, x, y))
        return false;
    return Monster::IsCellBlocked(x, y, flag, from);
}

bool SkeletonCreature::IsPassableBlock(int32_t x, int32_t y, bool flag, const BlockType* block) const
{
    return PassesBlock(IGameWorld::Of(GetMoveWorld()), x, y, flag, block);
}

// Tries the exceptions first: an open passage, unless the cell carries the player's orientation,
// then, with the flag, a marked passage or a built cell. What is left passes if there is no block
// or the block lets things through.
bool SkeletonCreature::PassesBlock(const IGameWorld* cells, int32_t x, int32_t y, bool flag, const BlockType* block)
{
    if (block && (block->flags & BlockType::kFlagOpenPassage) &&
        !(cells && cells->TestCellFlags(x, y, CellFlags::kPlayerOrientation)))
        return true;
    if (flag && ((block && (block->flags & BlockType::kFlagMarkedPassage)) ||
                 (cells && cells->TestCellFlags(x, y, kBuiltFlag))))
        return true;
    return !block || block->through != 0;
}

bool SkeletonCreature::IsUnfitPathEnd(const vec2i& cell) const { return CannotStandAt(*this, cell); }

bool SkeletonCreature::CannotStandAt(const AI& walker, const vec2i& cell)
{
    return !walker.CanEnterCell(cell.x, cell.y, true, true);
}

// True when a side is free beside the first cell but blocked beside the second, the shape of a
// ledge to climb onto. With from above to, a wall left of to and air left of from is such a ledge;
// the right side is tested the same way.
bool SkeletonCreature::ClimbsOverLedge(const vec2i& from, const vec2i& to) const
{
    if (!IsCellBlocked(from.x - 1, from.y, false, from) && IsCellBlocked(to.x - 1, to.y, false, to))
        return true;
    if (IsCellBlocked(from.x + 1, from.y, false, from))
        return false;
    return IsCellBlocked(to.x + 1, to.y, false, to);
}

// Decides whether the path search may go from the node to the neighbour above. Standing ground or
// free vertical movement is enough; otherwise the climb must continue one from below, or end over
// a ledge.
bool SkeletonCreature::CanMoveUp(const vec2i& neighbour, const SearchNode& node) const
{
    const vec2i& n = node.node;
    if (node.freeVertical || node.standable)
        return true;
    if (node.parent)
    {
        const vec2i& parent = *node.parent;
        // On up the column it climbs.
        if (parent.x == n.x && parent.y > n.y)
            return true;
        // Having come from the side, the skeleton may climb over a ledge if the cell above the one
        // it came from is free, as it needs that room to rise.
        if (parent.y == n.y && parent.x != n.x && !IsCellBlocked(parent.x, parent.y - 1, false, parent))
            return ClimbsOverLedge(neighbour, n);
    }
    if (!node.climbable && !node.ladder)
        return false;
    return ClimbsOverLedge(neighbour, n);
}

bool SkeletonCreature::CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const
{
    // Only skeletons at least a cell tall, moving sideways, need this test: without standing
    // ground, the cell above the neighbour must be free for the head.
    if (static_cast<float>(GetHeight()) >= CellSize() && node.parent && node.parent->y == node.node.y)
    {
        if (node.standable)
            return true;
        if (!IsCellAboveFree(neighbour))
            return false;
    }
    return node.standable || CanEnterCell(neighbour.x, neighbour.y, true, true);
}

Ref<PathMaker> SkeletonCreature::CreatePathMaker() { return Ref<PathMaker>(new PathSkeleton(this, GetPath())); }

// ---- Death ----

void SkeletonCreature::Die()
{
    // A second call would count a boss twice; the flag is set before the base death, so a nested
    // call returns as well.
    if (m_died)
        return;
    m_died = true;
    StopDig();
    Monster::Die();
    if (GetCreatureName() == HashString(kKindBoss))
    {
        const int32_t kills = StoreAchievements::AddProgress(kBossAchievementRow, 1);
        // The test is "at least", so a total that is already past the mark still grants the
        // achievement.
        if (kills >= kBossKillsForAchievement)
            StoreAchievements::SetAchievement(kBossAchievement);
    }
}

// ---- Saving ----

void SkeletonCreature::SaveState(IByteStream& stream)
{
    // LoadState reads the fields in this order, ahead of the monster's record. The sentry flag is
    // not written, as loading derives it from the static one.
    FileUtils::WriteRaw8(stream, m_static ? 1 : 0);
    FileUtils::WriteInt(stream, m_followDistance);
    FileUtils::WriteFloat32(stream, m_goalCooldown);
    FileUtils::WriteInt(stream, m_homeCell.x);
    FileUtils::WriteInt(stream, m_homeCell.y);
    FileUtils::WriteInt(stream, m_targetPoint.x);
    FileUtils::WriteInt(stream, m_targetPoint.y);
    FileUtils::WriteInt(stream, m_moveAnimation);
    FileUtils::WriteInt(stream, m_bonesBuilt);
    Monster::SaveState(stream);
}

bool SkeletonCreature::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the species carry the record of the plain mob that
    // stood in for skeletons: its home cell, then the monster's record.
    if (version >= SaveVersion::kSkeletonRecordsMissing && version < SaveVersion::kSkeletonRecords)
    {
        vec2i home;
        if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
            return false;
        const bool ok = Monster::LoadState(stream);
        // Set after the base record for the same reason as in the path below: placing the creature
        // overwrites its home.
        m_homeCell = home;
        return ok;
    }
    uint8_t isStatic = 0;
    int32_t follow = 0;
    float cooldown = 0.0f;
    vec2i home;
    vec2i target;
    // All values go into locals first and are assigned only when each read has succeeded, so a
    // short record leaves these members as they were.
    if (!FileUtils::ReadRaw8(stream, isStatic) || !FileUtils::ReadInt(stream, follow) ||
        !FileUtils::ReadFloat32(stream, cooldown) || !FileUtils::ReadInt(stream, home.x) ||
        !FileUtils::ReadInt(stream, home.y) || !FileUtils::ReadInt(stream, target.x) ||
        !FileUtils::ReadInt(stream, target.y))
        return false;
    m_static = isStatic != 0;
    m_sentry = m_static;
    m_followDistance = follow;
    m_goalCooldown = cooldown;
    m_homeCell = home;
    m_targetPoint = target;
    if (version <= SaveVersion::kSkeletonDigStateLast)
    {
        // Older files keep the dig component's state here; the dig starts afresh.
        CanDigs scratch(this);
        // The old component's state is read into a throwaway object only to move the stream past
        // it, so that the fields behind it line up.
        if (!scratch.LoadState(stream))
            return false;
    }
    // The version is tested first, so older files skip the read and keep the move animation the
    // skeleton already has. The bone count below works the same way.
    if (version > SaveVersion::kSkeletonMoveAnimationAbove && !FileUtils::ReadInt(stream, m_moveAnimation))
        return false;
    if (version > SaveVersion::kSkeletonBonesBuiltAbove && !FileUtils::ReadInt(stream, m_bonesBuilt))
        return false;
    // Loading places the creature on its saved cell, which must not move its home.
    const bool ok = Monster::LoadState(stream);
    m_homeCell = home;
    return ok;
}
