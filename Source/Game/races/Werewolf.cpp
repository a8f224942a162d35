// The werewolf: its identity, its dwarf, its target search and flight, and its frame's steps.
#include "Source/Game/races/Werewolf.h"

#include "Source/Game/ai/PathWorkerEscape.h"
#include "Source/Game/ai/PathWorkerEscapeFromCell.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MPortal.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniFadeIn.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/QuadTree.h"

#include <cstdlib>

// Runs a creature that hangs below its dwarf in the transform hierarchy and dies once it has no
// parent. Its target search ranks objects from the quadtree and the enemy registry by distance.
// Flight and stepping aside both queue a path request whose callback starts the walk or goes back
// to standing. Each frame runs the base update first, then the parent check, the crowd pause,
// making room and the portal step. A portal passage is spread over time: the fade-out starts at
// once, and a scheduled task sets the exit cell later.
REGISTER_GAME_OBJECT(Werewolf)

namespace
{
constexpr const char* kWerewolfHeart = "gfx/characters/extra/heart";
constexpr const char* kWerewolfHeartReplica = "gfx/characters/extra/heart_green";
constexpr const char* kWerewolfPortalEffect = "portal_small";
// The kind masks of the quadtree queries: attackable objects, and the objects that make room.
constexpr uint32_t kWerewolfTargetMask = 8;
constexpr uint32_t kWerewolfRoomMask = 32;
constexpr int32_t kWerewolfOtherDwarf = 41;

// Without a manager nothing counts as registered, and FindTarget then judges by radius and sight
// alone.
bool IsWerewolfTargetRegistered(const IEnemyBase* object)
{
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    return registry && registry->Contains(object);
}
} // namespace

Werewolf::Werewolf(const String& kindName, World* world) : BaseMob(kindName, world) { SetLayerMask(kLayerMask); }

Werewolf::~Werewolf() = default;

void Werewolf::CreateDefinitionBehaviours()
{
    BaseMob::CreateDefinitionBehaviours();
    // Not saved: a loaded werewolf makes a new one here.
    m_taskBehaviour = new TaskBehaviour();
    m_taskBehaviour->SetSaveable(false);
    AddComponent(m_taskBehaviour);
}

TiXmlElement* Werewolf::LoadParams()
{
    TiXmlElement* definition = BaseMob::LoadParams();
    EnergyUI::Init(IsReplica() ? kWerewolfHeartReplica : kWerewolfHeart);
    // atof gives 0 for empty text or text that is no number, so 0 stands for unset; a 0 written in
    // the definition also becomes the default.
    const float escape = static_cast<float>(std::atof(GetParam("escape_healt").c_str()));
    m_escapeHealt = escape == 0.0f ? kDefaultEscapeHealt : escape;
    return definition;
}

// ---- The dwarf ----

Worker* Werewolf::FindDwarf() const
{
    // Starts at the werewolf's own transform and climbs, so the dwarf may be more than one level
    // up.
    for (const Transform* at = GetTransform(); at; at = at->GetParent())
        if (auto* dwarf = dynamic_cast<Worker*>(at->GetOwner()))
            return dwarf;
    return nullptr;
}

std::string Werewolf::GetName() const
{
    const Transform* parent = GetTransform() ? GetTransform()->GetParent() : nullptr;
    const Worker* dwarf = parent ? FindDwarf() : nullptr;
    return dwarf ? dwarf->GetDwarfName() : std::string();
}

void Werewolf::OnKill(IEnemyBase* victim, int32_t kind)
{
    if (Worker* dwarf = FindDwarf())
        dwarf->OnKill(victim, kind);
}

// ---- Fighting ----

IEnemyBase* Werewolf::FindTarget()
{
    const int32_t activity = GetActivity();
    if (IsInFlight() || GetState() == kStateCentring || activity == 16 || activity == 26)
        return nullptr;
    // Cleared first, so that the count of an earlier search does not stand while this one runs.
    SetCandidateCount(0);
    const int32_t r = GetRadius();
    const int64_t radiusSq = static_cast<int64_t>(r) * r;
    const vec2i own = GetCell();
    const World* world = GetMoveWorld();

    // Shared by all werewolves to reuse its memory. It must be emptied on each call, and nothing
    // inside the loop over it may start another search.
    static QuadTrees::QuadTree::PointList s_near;
    s_near.clear();
    if (QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree())
        tree->QueryCellRadius(own, static_cast<float>(r), s_near, kWerewolfTargetMask);

    IEnemyBase* best = nullptr;
    int64_t bestDistance = 0;
    int32_t counted = 0;
    // Judges the objects of both sources. One that is in both comes through twice, but the strict
    // comparison below leaves the choice as it was.
    const auto judge = [&](IEnemyBase* c) {
        if (!c || c == static_cast<IEnemyBase*>(this))
            return;
        if (c->IsType(kWerewolfOtherDwarf) || !c->IsAlive() || !c->IsType(IEnemyBase::kCategoryAttackable) ||
            c->GetSide() == kSide || IsRememberedAttacker(c))
            return;
        const bool registered = IsWerewolfTargetRegistered(c);
        // Neutral and harmless objects become targets only through the registry.
        if (!registered && (c->GetKind() == IEnemyBase::kNeutral || c->GetKind() == IEnemyBase::kHarmless))
            return;
        int64_t d = c->CellDistanceSqTo(own);
        const vec2i at = c->GetCell();
        // There are three ways to qualify: standing in the same cell; being registered and
        // accepted by ShouldEngage while this werewolf is awake, at any distance; or being within
        // the radius, in line of sight and with an open side toward it.
        const bool reachable =
            d < 1 || (registered && GetState() != kStateSleeping && ShouldEngage(c)) ||
            (d <= radiusSq && HasCellLineOfSight(world, CellPos{own.x, own.y}, CellPos{at.x, at.y}) &&
             HasOpenSideToward(own, at));
        if (!reachable)
            return;
        // Needs the true distance, so it has to come before the bonus is taken off.
        if (c->GetType() == kTypeGhost && d >= kGhostReach)
            return;
        // Affects only the ranking, since all range tests are done. The result may be negative, so
        // the first candidate is recognised by best being null and not by a distance.
        if (registered)
            d -= kRegisteredBonus;
        if (!best || d < bestDistance)
        {
            best = c;
            bestDistance = d;
        }
        ++counted;
    };
    for (QuadTrees::IQuadTreePoint* point : s_near)
    {
        // A point that is no transform, or whose owner is no enemy, becomes null, which judge
        // ignores.
        auto* transform = dynamic_cast<Transform*>(point);
        judge(transform ? dynamic_cast<IEnemyBase*>(transform->GetOwner()) : nullptr);
    }
    if (const EnemyManager* registry = EnemyManager::InstanceIfExists())
    {
        // A fight may end a candidate's registration: walk a copy of the list's length by index.
        const std::vector<IEnemyBase*>& all = registry->GetActive();
        // The size is read again on every turn, so a list that shrinks while it is walked ends the
        // loop sooner.
        for (size_t i = 0; i < all.size(); ++i)
            judge(all[i]);
    }
    SetCandidateCount(counted);
    return best;
}

bool Werewolf::ShouldFlee(IEnemyBase* target) const
{
    // A creature of any kind but hostile does not put it to flight, however low its health. A null
    // target fails the cast and leaves the decision to health.
    if (dynamic_cast<const Creature*>(target) && target->GetKind() != IEnemyBase::kHostile)
        return false;
    // With a share of 0.25 and a maximum of 200, it flees below 50.
    return GetHealth() < GetMaxHealth() * m_escapeHealt;
}

void Werewolf::Flee(IEnemyBase* target)
{
    (void)target;
    // A second call during the flight would cancel the escape search already under way.
    if (GetActivity() == kActivityFleeing || GetState() == kStateClimbing)
        return;
    SetAttackTarget(nullptr);
    SetActivity(kActivityFleeing);
    SetState(kStateWaitingForPath);
    // Has to come before the new request, which it would otherwise cancel too.
    CancelRequests();
    // The escape is searched into the werewolf's own path container, which its logic's walks
    // share: a container of its own would leave those walks reading a goal of the escape's.
    Ref<PathMaker> maker(new PathWorkerEscape(this, GetPath()));
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool, PathMaker& search) { OnEscapePath(search); };
    }
}

// Goes by the points found, not by the success flag, which the callback ignores. On a path the
// activity stays fleeing; without one it is reset, because Flee returns early while it is set and
// could not be tried again.
void Werewolf::OnEscapePath(PathMaker& search)
{
    PathContainer* path = search.GetContainer();
    if (path && !path->GetPoints().empty())
    {
        SetPath(path);
        SetState(kStateWalking);
        return;
    }
    SetState(kStateStanding);
    SetActivity(kActivityNone);
}

// ---- The frame ----

void Werewolf::Die()
{
    // PassPortal tests this pointer and schedules no arrival once it is null.
    m_taskBehaviour = nullptr;
    BaseMob::Die();
}

void Werewolf::Update(float dt)
{
    BaseMob::Update(dt);
    if (m_stepAsideCooldown > 0.0f)
        m_stepAsideCooldown -= dt;
    const Transform* transform = GetTransform();
    if (!transform || !transform->GetParent())
    {
        // Keeps Die from being called again in each frame that a dead werewolf stays without a
        // parent.
        if (GetState() != kStateDead)
            Die();
        return;
    }
    const int32_t activity = GetActivity();
    const PathContainer* path = GetPath();
    // Only a werewolf that has an activity and a path can be held up by the crowd; an idle one is
    // left alone.
    if (activity != kActivityNone && activity != kActivityTimedIdle && path && !path->GetPoints().empty())
        if (MonstersManager* registry = MonstersManager::InstanceIfExists();
            registry && registry->IsBlockedAhead(this, kTypeCode))
            ResetToIdle(kCrowdPause, activity, GetState(), false);
    MakeRoom();
    UpdatePortalStep();
}

void Werewolf::MakeRoom()
{
    const int32_t state = GetState();
    if ((state != kStateStanding && state != kStateWaitingForPath) || GetStandingTime() <= kMakeRoomAfter)
        return;
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return;
    static QuadTrees::QuadTree::PointList s_cell;
    s_cell.clear();
    tree->QueryCell(GetCell(), s_cell, kWerewolfRoomMask);
    for (QuadTrees::IQuadTreePoint* point : s_cell)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        auto* other = transform ? dynamic_cast<Battle*>(transform->GetOwner()) : nullptr;
        // The neighbour must be a living werewolf that is standing: one that is walking will leave
        // the cell by itself.
        if (!other || other == static_cast<Battle*>(this) || !other->IsType(kTypeCode) || !other->IsAlive() ||
            other->GetState() != kStateStanding)
            continue;
        StepAside(other);
        // One neighbour is reason enough, and a second request would cancel the first.
        return;
    }
}

void Werewolf::StepAside(const AI* other)
{
    if (m_stepAsideCooldown > 0.0f)
        return;
    CancelRequests();
    // Into its own path container, as the escape: a later clicked walk must not find the step's
    // goal (the cell it stands on afterwards) in the container it reads and count itself there.
    Ref<PathMaker> maker(new PathWorkerEscapeFromCell(this, GetPath(), other));
    if (PathInstance* request = AddRequest(maker.Get(), GetCell(), vec2i(0, 0), PathContainer::kOnGoal))
    {
        request->requester = this;
        request->onFinishedFn = [this](bool, PathMaker& search) {
            PathContainer* path = search.GetContainer();
            if (path && !path->GetPoints().empty())
            {
                SetPath(path);
                SetState(kStateWalking);
            }
            else
            {
                SetState(kStateStanding);
                SetActivity(kActivityNone);
            }
        };
    }
    // Set after the request is queued, unlike in Flee. The search must therefore finish after this
    // method returns: a callback run inside AddRequest would have its state overwritten with
    // waiting.
    SetActivity(kActivityEscaping);
    SetState(kStateWaitingForPath);
    m_stepAsideCooldown = kStepAsideCooldown;
}

void Werewolf::UpdatePortalStep()
{
    const PathContainer* path = GetPath();
    const PathPoint* point = path ? path->GetPoint(0) : nullptr;
    if (!point || !(point->moveFlags & PathPoint::kThroughPortal) || GetState() != kStateWalking)
        return;
    const vec2i next = GetNextCell();
    // A -1 in either coordinate means that there is no next cell yet.
    if (next.x == -1 || next.y == -1)
        return;
    const vec2i own = GetCell();
    // The portal must stand in the werewolf's own cell and lead to the very cell the path goes to
    // next; any other case gives up the walk.
    MPortal* portal = MPortal::FindAt(CellPos{own.x, own.y});
    const CellPos exit{next.x, next.y};
    if (portal && portal->IsUsable() && portal->HasExitAt(exit))
        PassPortal(exit);
    else
    {
        SetActivity(kActivityNone);
        SetState(kStateStanding);
    }
}

void Werewolf::PlayPortalEffect() const
{
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        // The effect plays wherever the werewolf is at the time of the call, so PassPortal calls
        // this once on leaving and once on arrival.
        const vec2f at = GetExactPosition();
        effects->Play(kWerewolfPortalEffect, &at, false, false, kPortalEffectLife, kPortalEffectLayer, 0.0f, true,
                      false, 0.0f, 0.0f);
    }
}

void Werewolf::PassPortal(const CellPos& exit)
{
    if (MPortal* portal = MPortal::FindAt(CellPos{GetCell().x, GetCell().y}))
        portal->Teleport(this, exit);
    SetVelocity(vec2f(GetVelocity().x, 0.0f));
    m_passedPortal = true;
    AddAnimation(new AniFadeOut(kFadeOutSeconds));
    PlayPortalEffect();
    ResetToIdle(kPassageIdle, GetActivity(), GetState(), false);
    const vec2f entry = GetExactPosition();
    const float cell = CellSize();
    SendNetEvent(kNetEventPortal, entry.x, entry.y);
    // The centre of the exit cell: column 4 with a cell size of 10 gives 45.
    SendNetEvent(kNetEventPortal, (static_cast<float>(exit.x) + 0.5f) * cell,
                 (static_cast<float>(exit.y) + 0.5f) * cell);
    if (!m_taskBehaviour)
        return;
    // The exit is captured by value, because the reference passed in may be gone when the task
    // runs. The task also holds this as a raw pointer, so it must not run after the werewolf is
    // destroyed.
    m_taskBehaviour->GetScheduler().Schedule([] { return TaskBehaviour::DelayOfSeconds(kArrivalDelay); },
                                             [this, exit](tsc::TaskContext) {
                                                 // Comes before the effect, which reads the position
                                                 // and would otherwise play at the entry again.
                                                 SetCell(exit.x, exit.y);
                                                 AddAnimation(new AniFadeIn(kFadeInSeconds));
                                                 PlayPortalEffect();
                                             });
}
