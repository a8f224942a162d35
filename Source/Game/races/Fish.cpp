// The fish's hooked state, bait, suffocation, idle swims, temple guarding, death, tilt and catch
// table, and its row of the creature factory.
#include "Source/Game/races/Fish.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Piranha.h"
#include "Source/Game/render/AniFadeOut.h"
#include "Source/Game/world/WorldTypes.h"
#include "Tarnex/src/IEngine.h"
#include "core/Random.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// The fish kinds' row: every kind of the "fish" class is a piranha.
[[maybe_unused]] const bool s_fishRow = MonstersManager::RegisterSpecies(
    "fish", [](const String& kind, World* world) -> Creature* { return new Piranha(world, kind); });
} // namespace

Fish::Fish(World* world, const String& kindName) : Creature(kindName, world)
{
    SetTypeCode(kTypeFish);
    SetWaterImmune(true);
}

bool Fish::Hook(const vec2f& point)
{
    if (IsDead() || GetState() == kStateDead)
        return false;
    m_hasBait = false;
    m_dryTimer = 0.0f;
    SetState(kStateHooked);
    SetPosition(point);
    SetVelocity(vec2f(0.0f, 0.0f));
    return true;
}

void Fish::Die()
{
    const bool dying = GetState() != kStateDead;
    Creature::Die();
    // Once: the corpse's slow fade of every creature gives way to the fish's short one.
    if (!dying)
        return;
    StopAll();
    AddAnimation(new AniFadeOut(kDeathFade));
}

float Fish::TiltDegrees(const vec2f& velocity)
{
    if (velocity.x == 0.0f)
        return 0.0f;
    const float length = std::hypot(velocity.x, velocity.y);
    const float degrees =
        std::acos(std::min(1.0f, std::fabs(velocity.x) / length)) * 180.0f / std::numbers::pi_v<float>;
    return velocity.x * velocity.y > 0.0f ? -degrees : degrees;
}

void Fish::Draw(const vec2f& offset)
{
    SetAngle(TiltDegrees(GetVelocity()));
    Creature::Draw(offset);
}

void Fish::OnBait(const vec2i& cell)
{
    if (IsDead() || GetState() == kStateDead || GetState() == kStateHooked)
        return;
    m_hasBait = true;
    m_baitCell = cell;
}

void Fish::Update(float dt)
{
    if (IsDead() || GetState() == kStateDead)
    {
        Creature::Update(dt);
        return;
    }
    if (GetState() == kStateHooked)
    {
        m_dryTimer += dt;
        if (m_dryTimer > kHookedTime)
        {
            m_dryTimer = 0.0f;
            SetState(kStateStanding);
            SetActivity(kActivityNone);
        }
        return;
    }
    if (Suffocate(dt))
        return;
    if (m_hasBait)
    {
        SwimToBait(dt);
        return;
    }
    Creature::Update(dt);
    if (m_guardian && GetState() != kStateWalking)
        UpdateGuardian(dt);
    if (!IsDead() && GetState() != kStateDead && GetActivity() == kActivityNone && !m_hasBait)
        Wander(dt);
}

void Fish::Wander(float dt)
{
    SpawnerState& shared = Spawner();
    shared.wanderTimer -= dt;
    switch (GetState())
    {
    case kStateStanding:
        if (shared.wanderTimer <= 0.0f)
        {
            shared.wanderTimer = 1.0f;
            const float side = Random::Int(2) ? 1.0f : -1.0f;
            const int32_t ws = GetWalkSpeed();
            SetVelocity(vec2f(static_cast<float>(Random::Range(ws - 10, ws + 10)) * side, GetVelocity().y));
            const IGameWorld* grid = IGameWorld::Of(GetMoveWorld() ? GetMoveWorld() : CurrentWorld);
            m_wanderDistance = Random::Range(2, 6) * (grid ? grid->GetCellSize() : 1);
            m_wanderStart = GetPosition();
            SetState(kStateWalking);
        }
        break;
    case kStateWalking:
    {
        if (std::fabs(GetPosition().x - m_wanderStart.x) >= static_cast<float>(m_wanderDistance))
        {
            SetState(kStateStanding);
            break;
        }
        // A drift up or down now and then, by the engine's per-frame chance.
        IEngine* engine = engGetEngine();
        const int n = engine ? engine->GetState(ENG_APP_FLAG) : 0;
        const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
        if (n > 0 && world && Random::Int(n) == n / 2)
        {
            const vec2f above(GetPosition().x, GetPosition().y - 1.0f);
            const float drift = static_cast<float>(Random::Range(10, std::max(10, GetWalkSpeed()))) * 0.1f;
            if (Water::HasWaterUnitAt(*world, Water::PointToUnit(*world, above)))
                SetVelocity(vec2f(GetVelocity().x, drift * (Random::Int(2) ? 1.0f : -1.0f)));
            else
                SetVelocity(vec2f(GetVelocity().x, drift));
        }
        break;
    }
    case kStateArrived: SetState(kStateStanding); break;
    default: break;
    }
    if (GetVelocity().x == 0.0f)
        SetState(kStateStanding);
}

void Fish::Post(const String& message)
{
    Creature::Post(message);
    if (message == String("TempleGuardian"))
    {
        m_guardian = true;
        m_guardCell = GetCell();
    }
    else if (message == String("GuardTemple") && m_guardian)
        OnBait(m_guardCell);
}

IEnemyBase* Fish::FindGuardTarget() const
{
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    const IGameWorld* grid = IGameWorld::Of(world);
    if (!m_guardian || !grid)
        return nullptr;
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    if (!registry)
        return nullptr;
    static const int32_t kDwarfCodes[] = {1, 35874, 41};
    const int64_t radius = GetRadius();
    IEnemyBase* best = nullptr;
    int64_t bestDistance = 0;
    const vec2i at = GetCell();
    for (IEnemyBase* candidate : registry->GetActive())
    {
        if (!candidate || candidate == this || candidate->CellDistanceSqTo(at) > radius * radius ||
            !candidate->IsAnyTypeInRange(std::begin(kDwarfCodes), std::end(kDwarfCodes)) || !candidate->IsAlive() ||
            candidate->IsOutOfReach() || IsRememberedAttacker(candidate))
            continue;
        const vec2i cell = candidate->GetCell();
        if (!Water::HasWater(*world, CellPos{cell.x, cell.y}, 3))
            continue;
        const int64_t distance = candidate->CellDistanceSqTo(at);
        if (!best || distance < bestDistance)
        {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

void Fish::UpdateGuardian(float dt)
{
    IEnemyBase* target = FindGuardTarget();
    if (!target)
        return;
    if (CellDistanceSquared(target->GetCell()) < kBiteDistanceSq)
    {
        if (m_biteTimer <= 0.0f)
        {
            target->ApplyDamage(nullptr, kBite, 0);
            m_biteTimer = 1.0f;
        }
        else
            m_biteTimer -= dt;
        return;
    }
    OnBait(target->GetCell());
}

bool Fish::IsInWaterCell() const
{
    const World* world = GetMoveWorld() ? GetMoveWorld() : CurrentWorld;
    if (!world)
        return true;
    const CellPos cell = IGameWorld::Of(world)->PointToCell(GetPosition());
    return Water::GetWaterLevel(*world, cell) > 0;
}

bool Fish::Suffocate(float dt)
{
    if (IsInWaterCell())
    {
        m_dryTimer = 0.0f;
        return false;
    }
    m_dryTimer = m_dryTimer <= 0.0f ? 1.0f : m_dryTimer + dt;
    if (m_dryTimer <= kSuffocation)
        return false;
    m_hasBait = false;
    Die();
    return true;
}

void Fish::SwimToBait(float dt)
{
    const IGameWorld* grid = IGameWorld::Of(GetMoveWorld() ? GetMoveWorld() : CurrentWorld);
    const float size = grid ? static_cast<float>(grid->GetCellSize()) : 1.0f;
    const vec2f target((static_cast<float>(m_baitCell.x) + 0.5f) * size,
                       (static_cast<float>(m_baitCell.y) + 0.5f) * size);
    const vec2f& at = GetPosition();
    const float dx = target.x - at.x;
    const float dy = target.y - at.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance <= kBaitReach || !(dt > 0.0f))
    {
        if (distance <= kBaitReach)
        {
            m_hasBait = false;
            SetVelocity(vec2f(0.0f, 0.0f));
        }
        return;
    }
    const float speed = GetWalkSpeed() > 0 ? static_cast<float>(GetWalkSpeed()) : kDefaultSwimSpeed;
    const float step = std::min(speed * dt, distance);
    SetPosition(vec2f(at.x + dx / distance * step, at.y + dy / distance * step));
    if (dx != 0.0f)
        SetFacing(dx > 0.0f ? 1 : -1);
}

std::vector<Fish::CatchKind> Fish::LoadCatchTable()
{
    std::vector<CatchKind> table;
    XmlLoader* loader = XmlLoader::InstanceIfExists();
    TiXmlElement* root = loader ? loader->creatures.RootElement() : nullptr;
    for (TiXmlElement* creature = root ? root->FirstChildElement("creature") : nullptr; creature;
         creature = creature->NextSiblingElement("creature"))
    {
        if (creature->FirstChildElement("disabled"))
            continue;
        // A name defined twice counts once: by the definition its lookups find.
        const String name = XmlParam::GetString(creature, "name", String());
        if (name.empty() || loader->creatureIndex[HashString(name)] != creature)
            continue;
        if (XmlParam::ReadString(creature, "params/ai", String()) != "fish")
            continue;
        table.push_back(CatchKind{name, XmlParam::ReadBool(creature, "params/deep", false)});
    }
    return table;
}

void Fish::CollectCatchKinds(bool deep, std::vector<String>& out)
{
    for (const CatchKind& kind : LoadCatchTable())
        if (kind.deep == deep)
            out.push_back(kind.name);
}
