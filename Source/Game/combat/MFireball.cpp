// The fireball's hit and its creation record.
#include "Source/Game/combat/MFireball.h"

#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/CombatTypes.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/MExplosion.h"
#include "Source/Game/combat/NetRecordBytes.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

// Two sides of a fireball are handled here: what it does on arrival and how it is rebuilt from a
// network record. The base class's Update calls the hit once, when the flight time runs out, with
// the targets it collected. The hit shakes the camera and breaks blocks first, then damages and
// pushes the targets in random order, and last may light a fire. The record is written and read
// through the same offsets, and reading it also starts the flight.
REGISTER_GAME_OBJECT(MFireball)

namespace
{
// Where the fields of the creation record lie.
constexpr size_t kAttackerAt = 0;
// The id fills bytes 0 to 7, the three floats 8 to 19 and the padding 20 to 23, which adds up to
// kSpawnDataSize (24). The writer and the reader share these offsets, so a changed layout must
// keep that sum.
constexpr size_t kFlightTimeAt = 8;
constexpr size_t kTargetXAt = 12;
constexpr size_t kTargetYAt = 16;
constexpr size_t kPaddingAt = 20;
} // namespace

void MFireball::OnHit(const std::vector<IEnemyBase*>& hit)
{
    World* world = GetWorld();
    const vec2f position = GetTransform()->GetPosition();
    // The shake is skipped while another camera animation plays, so fireballs landing together do
    // not pile up their shakes.
    if (const Item* item = GetItem(); item && item->HasProperty(Prop_shake))
        if (IGameCamera* camera = IGameCamera::Get();
            camera && !camera->GetCameraAnimation().IsAnyPlaying() && Frustum::IsInsideWorld(position, kShakeMargin))
            camera->GetCameraAnimation().AddAnimation(new AniShake(kShakeFrequency, kShakeAmplitude, kShakeSeconds, 0));
    // The sign is dropped only when the damage is dealt: the default -1 at power 2 gives -2 here
    // and 2 points of damage below.
    const float damage = TemplateFloat(Prop_healt, kDefaultDamage) * GetPower();
    const vec2i& own = GetCellPos();
    if (const Item* item = GetItem(); item && item->HasProperty(Prop_crash_blocks) && world)
        MExplosion::CrashBuiltBlocks(CellPos{own.x, own.y},
                                     static_cast<int32_t>(TemplateFloat(Prop_radius, kDefaultRadius)), *world, this);

    // A target may go while an earlier one is hit: each is looked up in the registry again.
    std::vector<IEnemyBase*> targets = hit;
    const vec2f centre = CellCentre();
    while (!targets.empty())
    {
        const float u = Random::Float();
        const float v = Random::Float();
        // Each target gets its own blast point: u = 0.25 and v = 0.5 shift it by (0.5, 1) world
        // units from the centre.
        const vec2f blast = centre + vec2f(1.0f - 2.0f * u, 2.0f * v);
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(targets.size())));
        IEnemyBase* target = targets[pick];
        // Taking the pick out of the copied list makes the loop end.
        targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(pick));
        const EnemyManager* registry = EnemyManager::InstanceIfExists();
        // The pointer may already dangle, so it is only compared with the registry before anything
        // is called on it.
        if (!registry || !registry->Contains(target))
            continue;
        target->ApplyDamage(GetAttacker(), std::fabs(damage), kDamageKind);
        // The damage itself may have removed the target.
        if (!registry->Contains(target))
            continue;
        auto* creature = dynamic_cast<Battle*>(target);
        if (!creature || target->GetType() == Combat::kTypeVampireGuard)
            continue;
        // Dividing by the distance makes the direction a unit vector; at distance 75 the push is
        // (1 - 75 / 300) x 140 = 105.
        const vec2f away = target->GetPosition() - blast;
        const float distance = std::sqrt(away.x * away.x + away.y * away.y);
        // A creature at the very blast point has no direction to be pushed in.
        if (distance > 0.0f)
            creature->AddImpulse(away * ((1.0f - distance / kPushReach) * kPushStrength / distance));
    }

    if (RandomChance(TemplateFloat(Prop_fire_chance, kDefaultFireChance)))
        if (IWorldEnvironment::IsInstalled())
            IWorldEnvironment::Get().StartFire(own, false);
}

size_t MFireball::WriteSpawnData(uint8_t* out, size_t maxSize) const
{
    if (!out || maxSize < kSpawnDataSize)
        return 0;
    const IEnemyBase* attacker = GetAttacker();
    NetBytes::PutU64(out + kAttackerAt, attacker ? attacker->GetNetworkId() : 0);
    NetBytes::PutF32(out + kFlightTimeAt, GetFlightTime());
    NetBytes::PutF32(out + kTargetXAt, GetTarget().x);
    NetBytes::PutF32(out + kTargetYAt, GetTarget().y);
    NetBytes::PutI32(out + kPaddingAt, 0);
    return kSpawnDataSize;
}

// The numbers are checked before the first setter runs, so a rejected record leaves the spell as
// it was.
bool MFireball::ReadSpawnData(const uint8_t* data, size_t size)
{
    if (!data || size < kSpawnDataSize)
        return false;
    const float flightTime = NetBytes::GetF32(data + kFlightTimeAt);
    const vec2f target(NetBytes::GetF32(data + kTargetXAt), NetBytes::GetF32(data + kTargetYAt));
    // A peer's numbers that are no finite numbers would carry the spell off the map.
    if (!std::isfinite(flightTime) || !std::isfinite(target.x) || !std::isfinite(target.y))
        return false;
    const uint64_t id = NetBytes::GetU64(data + kAttackerAt);
    const EnemyManager* registry = EnemyManager::InstanceIfExists();
    SetAttacker(id != 0 && registry ? registry->FindById(id) : nullptr);
    SetTarget(target);
    SetFlightTime(flightTime);
    // Earlier moves are stopped first, or they would compete with the new one for the position.
    StopAll();
    AddAnimation(new AniMove(GetTransform()->GetPosition(), target, flightTime));
    return true;
}
