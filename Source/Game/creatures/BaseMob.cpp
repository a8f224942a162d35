// The data-driven mob: its parameters, its object's behaviours, its saved home cell and its
// fighting. Its movement on walls is in BaseMobClimbing.cpp.
#include "Source/Game/creatures/BaseMob.h"

#include "Source/Game/combat/AttackablesNear.h"
#include "Source/Game/combat/BaseBattleBehaviour.h"
#include "Source/Game/creatures/BaseMobInterfaces.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/GridGeometry.h"
#include "core/FileUtils.h"
#include "core/KeptList.h"
#include "core/PropertyNames.h"
#include "core/Random.h"
#include "core/XmlParam.h"

#include <cstdlib>
#include <sstream>
#include <string>

REGISTER_GAME_OBJECT(BaseMob)

namespace
{
// The trimmed entries of a list.
std::vector<std::string> SplitList(const std::string& text, char separator)
{
    std::vector<std::string> out;
    std::stringstream stream(text);
    std::string part;
    while (std::getline(stream, part, separator))
    {
        const size_t first = part.find_first_not_of(" \t");
        const size_t last = part.find_last_not_of(" \t");
        out.push_back(first == std::string::npos ? std::string() : part.substr(first, last - first + 1));
    }
    return out;
}

std::vector<int32_t> TypeCodes(const String& list)
{
    std::vector<int32_t> codes;
    if (list.empty())
        return codes;
    for (const std::string& name : SplitList(list.c_str(), ','))
        codes.push_back(PropertyNames::TargetKind(String(name.c_str())));
    return codes;
}

bool HasTypeIn(const std::vector<int32_t>& codes, const IEnemyBase* object)
{
    for (int32_t code : codes)
        if (object->IsType(code))
            return true;
    return false;
}

// The first behaviour of the object that is of the kind.
template <class T>
T* FindBehaviour(const GameObject& object)
{
    for (GameBehaviour* behaviour : object.GetBehaviours())
        if (auto* found = dynamic_cast<T*>(behaviour))
            return found;
    return nullptr;
}

// The search bound of the enemy search, squared cells.
constexpr int64_t kSearchBound = 10000;
} // namespace

BaseMob::BaseMob(const String& kindName, World* world) : Monster(kindName, world)
{
    SetTypeCode(kTypeBaseMob);
    SetKind(kHostile);
    SetSide(kClanMonsters);
    SetUseGoToHandling(false);
}

BaseMob::~BaseMob() = default;

// ---- Parameters ----

void BaseMob::RegisterClimbAnimations()
{
    // The names are only added when the first of them is new, so that they stay together.
    static bool s_registered = false;
    if (s_registered)
        return;
    s_registered = true;
    AI::AnimationNumber(String("rock_climb"));
    AI::AnimationNumber(String("rock_climb_down"));
    AI::AnimationNumber(String("rock_climb_end"));
    AI::AnimationNumber(String("rock_climb_down_end"));
}

namespace
{
// The climbing names take their numbers at program start, before any definition adds names.
[[maybe_unused]] const bool s_climbNames = (BaseMob::RegisterClimbAnimations(), true);
} // namespace

TiXmlElement* BaseMob::LoadParams()
{
    TiXmlElement* definition = Monster::LoadParams();
    if (!XmlParam::HasChild(definition, "params"))
        return definition;

    m_params.clear();
    if (const TiXmlElement* params = XmlParam::FindByPath(definition, "params"))
        for (const TiXmlElement* child = params->FirstChildElement(); child; child = child->NextSiblingElement())
        {
            const char* value = child->Attribute("value");
            m_params[HashString(String(child->Value())).Hash()] = String(value ? value : "");
        }

    // The climbing names, then the list again into the array grown to hold them: the creature base
    // read the entries below 40 already and keeps them.
    RegisterClimbAnimations();
    std::vector<Ref<IAnimation>>& animations = GetAnimations();
    if (animations.size() < static_cast<size_t>(kAnimationSlots))
        animations.resize(static_cast<size_t>(kAnimationSlots));
    LoadAnimationList(definition, "animations");

    if (GetParam("through_doors") == "true")
        GetPassRules().Add(new PassRightsBlockDoor());

    m_targets = TypeCodes(GetParam("targets"));
    if (m_targets.empty())
        m_targets = {1, 0x8C22, 0x29};
    m_targetsExclude = TypeCodes(GetParam("targets_exclude"));

    const String id = GetParam("id");
    if (!id.empty())
        if (const int32_t code = PropertyNames::TargetKind(id); code != 0)
            m_typeCode = code;
    SetTypeCode(m_typeCode);

    const String hostility = GetParam("hostility");
    m_hostility = hostility == "neutral" ? 4 : (hostility == "harmless" ? 8 : kHostile);
    SetKind(m_hostility);
    const String clan = GetParam("clan");
    m_clan = clan == "dwarfs" ? kClanDwarfs : (clan == "other" ? 4 : kClanMonsters);
    SetSide(m_clan);

    const String interval = GetParam("attack_interval");
    if (!interval.empty())
    {
        const std::vector<std::string> parts = SplitList(interval.c_str(), ',');
        const float minimum = static_cast<float>(std::atof(parts[0].c_str()));
        const float maximum = parts.size() > 1 ? static_cast<float>(std::atof(parts[1].c_str())) : minimum;
        m_attackInterval = {minimum, maximum};
    }

    const String tags = GetParam("tags");
    if (!tags.empty())
        for (const std::string& tag : SplitList(tags.c_str(), ','))
            if (!tag.empty())
                AddTag(HashString(String(tag.c_str())));
    return definition;
}

String BaseMob::GetParam(const char* key) const
{
    const auto found = m_params.find(HashString(String(key)).Hash());
    return found == m_params.end() ? String() : found->second;
}

// The fighting behaviours keep their owner as a mob.
namespace
{
[[maybe_unused]] const bool kMobCastRegistered = [] {
    BaseBattleBehaviour::SetMobCast([](GameObject* object) -> Battle* { return dynamic_cast<BaseMob*>(object); });
    return true;
}();
} // namespace

// ---- The object ----

void BaseMob::Start()
{
    Monster::Start();
    if (m_homeCell == vec2i(0, 0))
        m_homeCell = GetCell();
    m_battleBehaviour = FindBehaviour<BaseBattleBehaviour>(*this);
    m_pathfindingBehaviour = FindBehaviour<PathfindingBehaviour>(*this);
    m_animationBehaviour = FindBehaviour<IBaseMobUpdateAnimation>(*this);
    m_enemyChooser = FindBehaviour<IBaseMobGetEnemy>(*this);
    m_attackBehaviour = FindBehaviour<IMobAttackBehaviour>(*this);
}

void BaseMob::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, m_homeCell.x);
    FileUtils::WriteInt(stream, m_homeCell.y);
    Monster::SaveState(stream);
}

bool BaseMob::LoadState(IByteStream& stream)
{
    vec2i home;
    if (!FileUtils::ReadInt(stream, home.x) || !FileUtils::ReadInt(stream, home.y))
        return false;
    m_homeCell = home;
    return Monster::LoadState(stream);
}

// ---- The frame ----

void BaseMob::Update(float dt)
{
    Monster::Update(dt);
    // A mob steers itself, so the creature's frame leaves its go-to and wander handling out; but a
    // walk ordered from outside (a wave sending its creatures to the colony, or back to their
    // portals) is only ever carried out by that handling. Without it the order stayed queued and
    // the wave's mobs stood at their portals all night.
    if (GetActivity() == kActivityGoTo && !UsesGoToHandling())
        UpdateGoToHandling();
    if (m_searchesTargets)
        UpdateBattle(dt);
    if (GetActivity() == kActivityTimedIdle && GetAttackTarget() && GetState() != kStateTimedIdle)
        SetActivity(kActivityNone);
    m_attackTimer -= dt;
}

void BaseMob::SetState(int32_t code)
{
    if (GetState() == kStateClimbing && m_climbMode == kClimbEdge)
        SetCollides(true);
    Monster::SetState(code);
}

float BaseMob::GetSpeedRatio() const
{
    if (const ISpeedRatio* ratio = FindBehaviour<ISpeedRatio>(*this))
        return ratio->GetSpeedRatio();
    return GetSpeedFactor();
}

// ---- Fighting ----

bool BaseMob::IsEnemy(const IEnemyBase* other) const
{
    return other && other != this && other->GetSide() == kClanDwarfs;
}

IEnemyBase* BaseMob::FindEnemy()
{
    if (!m_searchesTargets || m_attackTimer > 0.0f)
        return nullptr;
    if (m_enemyChooser)
        return m_enemyChooser->GetEnemy(this);

    const IGameWorld* world = IGameWorld::Of(GetMoveWorld());
    const vec2i from = GetPositionCell();
    const int32_t radius = GetRadius();
    const int64_t radiusSq = static_cast<int64_t>(radius) * radius;
    // The search's lists are borrowed from the kept ones that every mob's search uses in turn.
    KeptList<std::vector<IEnemyBase*>> nearList;
    KeptList<QuadTrees::QuadTree::PointList> foundList;
    std::vector<IEnemyBase*>& near = nearList.Get();
    // The creatures, dwarves and attackable buildings around the mob, by the object quadtree.
    if (world)
        AttackablesNear::Collect(from, radius, world->GetCellSize(), AttackablesNear::kCreaturesAndBuildings,
                                 foundList.Get(), near);
    m_candidateCount = 0;
    IEnemyBase* best = nullptr;
    int64_t bestDistance = kSearchBound;
    for (IEnemyBase* object : near)
    {
        if (object == this || !HasTypeIn(m_targets, object) || HasTypeIn(m_targetsExclude, object))
            continue;
        if (!object->IsAlive())
            continue;
        if (const auto* creature = dynamic_cast<const AI*>(object); creature && creature->IsHeld())
            continue;
        const int64_t distance = object->CellDistanceSqTo(from);
        if (distance >= radiusSq || IsRememberedAttacker(object))
            continue;
        const GameObject* owner = object->GetGameObject();
        if (world && owner && world->GetCellSize() > 0)
        {
            const vec2f at = owner->GetTransform()->GetPosition();
            const float size = static_cast<float>(world->GetCellSize());
            const CellPos cell{static_cast<int32_t>(at.x / size), static_cast<int32_t>(at.y / size)};
            if (!HasCellLineOfSight(GetMoveWorld(), CellPos{from.x, from.y}, cell))
                continue;
        }
        ++m_candidateCount;
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = object;
        }
    }
    return best;
}

void BaseMob::StartAttack()
{
    SetPathIndex(0);
    SetVelocity(vec2f(0.0f, 0.0f));
    if (m_climbMode == kClimbEdge)
        return;
    SetActivity(Creature::kActivityAttack);
    if (m_battleBehaviour)
    {
        m_battlePaused = m_battleBehaviour->IsBattlePaused();
        SetRanged(m_battleBehaviour->IsDistanceAttack());
        m_battleBehaviour->StartAttack();
    }
}

void BaseMob::Strike()
{
    m_attackTimer = static_cast<float>(
        Random::Range(static_cast<int>(m_attackInterval.first), static_cast<int>(m_attackInterval.second)));
    if (m_attackBehaviour && m_attackBehaviour->Attack())
        return;
    if (m_battleBehaviour)
        m_battleBehaviour->OnAttackHit();
    PlaySoundHere(GetHitSound());
    ReportBuildingAttack(GetAttackTarget());
}

void BaseMob::ApplyDamage(IEnemyBase* attacker, float damage, int32_t kind)
{
    for (const DamageListener& listener : m_damageListeners)
        listener(attacker, damage, kind);
    if (!(m_attackBehaviour && m_attackBehaviour->OnDamage(attacker, damage, kind)))
        Creature::ApplyDamage(attacker, damage, kind);
    if (GetState() != kStateAttacking && attacker != GetAttackTarget())
    {
        SetAttackTarget(attacker);
        ChaseTarget();
    }
}

void BaseMob::TakeBlockDamage()
{
    for (const std::function<void()>& listener : m_blockDamageListeners)
        listener();
}

void BaseMob::OnLanded()
{
    // A listener may add another: walk by index over the list as it was.
    const size_t count = m_landingListeners.size();
    for (size_t i = 0; i < count; ++i)
        m_landingListeners[i]();
}
