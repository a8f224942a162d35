// The beetle creature: its frame, walks, target choice, reaction to a blocked path and record.
#include "Source/Game/races/Beetle.h"

#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathMan.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/races/PathBeetle.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/Config.h"
#include "core/FileUtils.h"
#include "core/QuadTree.h"
#include "core/Random.h"
#include "core/XmlParam.h"

namespace
{
// The factory's class row of the kind.
[[maybe_unused]] const bool s_beetleRow = MonstersManager::RegisterSpecies(
    Beetle::kKind, [](const String& kind, World* world) -> Creature* { return new Beetle(kind, world); });

// The attackables around a looking beetle, kept so that steady frames allocate nothing.
QuadTrees::QuadTree::PointList s_beetleSight;
} // namespace

Beetle::Beetle(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBeetle);
    // Doors stop beetles both while they move and in their path searches.
    GetSolidRules().Add(new PassRightsBlockDoor());
    GetDenyRules().Add(new PassRightsBlockDoor());
}

Beetle::~Beetle() = default;

// ---- The frame ----

void Beetle::Update(float dt)
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if (activity == kActivityNone && state == kStateStanding)
        StartWalk(kWalkMin, kWalkMax, false);
    else if (activity == kActivityWander && state == kStateArrived)
        StartWalk(kWalkMin, kWalkMax, false);
    else if (activity == kActivityTimedIdle && m_pausing)
    {
        // The pause's idle animation has played: walk on along the path still held.
        const IAnimation* animation = GetCurrentAnimation();
        if (animation && animation->IsFinished())
        {
            m_pausing = false;
            SetActivity(kActivityWander);
            SetState(kStateWalking);
        }
    }

    Monster::Update(dt);
    UpdateBattle(dt);

    if (GetActivity() == kActivityAttack || GetState() != kStateWalking)
        return;
    m_pauseTimer -= dt;
    if (m_pauseTimer > 0.0f)
        return;
    m_pauseTimer = kPauseDrawPeriod;
    if (Random::Int(kPauseDrawRange) != kPauseDrawHit)
        return;
    // The standing time just before the end of its cycle plays an idle variation at once.
    m_pausing = true;
    SetActivity(kActivityTimedIdle);
    SetState(kStateStanding);
    SetStandingTime(kPauseStandingTime);
    SetVelocity(vec2f(0.0f, 0.0f));
}

bool Beetle::StartWalk(int32_t minimum, int32_t maximum, bool force)
{
    if (GetWanderCooldown() > 0.0f && !force)
        return false;
    m_pausing = false;
    SetActivity(kActivityWander);
    SetWanderCooldown(Config::Instance()->doagaintime);
    PathMan* paths = RenewPathMan();
    const int32_t distance = Random::Range(minimum, maximum) * GetWanderDirection();
    auto* container = new PathContainer();
    // As the wander's walk: the search has no goal cell, and its end is the cell it reaches.
    paths->AddPath<PathBeetleWalk>(new PathBeetleWalk(this, container, distance), GetCell(), vec2i(0, 0),
                                   static_cast<uint8_t>(PathContainer::kOnGoal), distance);
    SetState(kStateWaitingForPath);
    SetWanderDirection(-GetWanderDirection());
    return true;
}

// ---- Parameters ----

TiXmlElement* Beetle::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (definition)
        m_broodRadius = XmlParam::ReadInt(definition, "params/brood_radius", kDefaultBroodRadius);
    return definition;
}

// ---- Fighting ----

IEnemyBase* Beetle::FindTarget()
{
    SetCandidateCount(0);
    QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree();
    if (!tree)
        return nullptr;
    const vec2i own = GetCell();
    const vec2i nest = GetNestCell();
    const int64_t broodSq = static_cast<int64_t>(m_broodRadius) * m_broodRadius;
    s_beetleSight.clear();
    tree->QueryCellRadius(own, static_cast<float>(GetRadius()), s_beetleSight, kAttackableLayer);
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kNoTargetDistance;
    int32_t candidates = 0;
    for (QuadTrees::IQuadTreePoint* point : s_beetleSight)
    {
        auto* transform = dynamic_cast<Transform*>(point);
        IEnemyBase* object = IEnemyBase::Of(transform ? transform->GetOwner() : nullptr);
        if (!object || object == static_cast<IEnemyBase*>(this) || !object->IsAlive() || object->IsOutOfReach() ||
            object->IsType(kTypeBeetle))
            continue;
        const vec2i at = object->GetCell();
        const int64_t distance = SquaredCells(at, own);
        // A side neighbour is always in sight.
        if (distance != 1 && !HasCellLineOfSight(GetWorld(), CellPos{own.x, own.y}, CellPos{at.x, at.y}))
            continue;
        if (IsRememberedAttacker(object))
            continue;
        if (nest != vec2i(0, 0) && SquaredCells(at, nest) > broodSq)
            continue;
        if (distance < bestDistance)
        {
            best = object;
            bestDistance = distance;
        }
        ++candidates;
    }
    SetCandidateCount(candidates);
    return best;
}

void Beetle::CheckPathBlocker()
{
    const int32_t activity = GetActivity();
    const int32_t state = GetState();
    if ((activity != kActivityFleeing && activity != kActivityAttack) ||
        (state != kStateWalking && state != kStateClimbing))
        return;
    const PathContainer* path = GetPath();
    const int32_t next = GetPathIndex() + 1;
    if (!path || next < 0 || static_cast<size_t>(next) >= path->points.size())
        return;
    const vec2i cell = path->points[static_cast<size_t>(next)]->Cell();
    MonstersManager* registry = MonstersManager::InstanceIfExists();
    Creature* blocker = registry ? registry->FindCreatureAt(cell, nullptr) : nullptr;
    if (!blocker)
        return;
    if (activity == kActivityFleeing)
    {
        // The refused target's reaction, which beetles do not have.
        return;
    }
    SetAttackTarget(blocker);
    SetTargetCell(cell);
    SetActivity(kActivityAttack);
    StopMoving();
}

void Beetle::Die()
{
    // A death is counted once: the framework may call Die again on a dead creature (lava, the
    // life time), and each call would otherwise take another beetle from the nest.
    if (!m_leftNest)
        if (BeetleNestRecord* nest = FindNest(m_nestId))
        {
            --nest->living;
            m_leftNest = true;
        }
    Monster::Die();
}

Ref<PathMaker> Beetle::CreatePathMaker() { return Ref<PathMaker>(new PathBeetle(this, GetPath())); }

// ---- The nest ----

BeetleNestRecord* Beetle::FindNest(uint64_t id)
{
    for (BeetleNestRecord& record : s_nests)
        if (record.id == id)
            return &record;
    return nullptr;
}

vec2i Beetle::GetNestCell() const
{
    const BeetleNestRecord* nest = FindNest(m_nestId);
    return nest ? nest->cell : vec2i(0, 0);
}

// ---- Saving ----

void Beetle::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw64(stream, m_nestId);
    Monster::SaveState(stream);
}

bool Beetle::LoadState(IByteStream& stream)
{
    uint64_t id = 0;
    if (!FileUtils::ReadId64(stream, id))
        return false;
    m_nestId = id;
    return Monster::LoadState(stream);
}
