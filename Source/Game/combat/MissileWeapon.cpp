// The missiles' launch, flight start, hit chance and the targets' catch of missiles in flight.
#include "Source/Game/combat/MissileWeapon.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/DLightPos.h"
#include "Source/Game/render/Sounds.h"
#include "core/BBox.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>

// Builds ballistic missiles and lets targets resolve them. Fire with a Launch record makes the
// missile through the longer Fire, fills in its world, hit chance and range, and calls Start,
// which enters it in the shared list s_inFlight. CatchMissiles walks that list for one target,
// rolls against HitChance and marks the missile resolved. A resolved missile stays listed but no
// longer passes IsInFlight.
MissileWeapon::MissileWeapon(int32_t resource) : DynamicEntity(resource, -1) {}

// The list holds bare pointers and owns nothing, so an entry must leave it here, before the
// missile's memory goes.
MissileWeapon::~MissileWeapon() { std::erase(s_inFlight, this); }

MissileWeapon* MissileWeapon::Fire(const Launch& launch)
{
    Launches().push_back(launch);
    GameObject* object = launch.shooter ? launch.shooter->GetGameObject() : nullptr;
    World* world = object ? object->GetWorld() : nullptr;
    if (!world)
        return nullptr;
    Ref<MissileWeapon> missile = Fire(launch.shooter, launch.from, launch.to, launch.ammunition, launch.damage,
                                      static_cast<float>(launch.size), launch.elevation);
    // World, chance and range are set before Start, because Start joins the world's drops and
    // makes the missile catchable.
    missile->SetWorld(world);
    missile->SetHitChance(launch.hitChance);
    missile->SetShooterRange(static_cast<float>(launch.fullAccuracyCells));
    missile->Start();
    // The local reference ends with this return, and the bare pointer handed back does not keep
    // the missile alive.
    return missile->IsInFlight() ? missile.Get() : nullptr;
}

Ref<MissileWeapon> MissileWeapon::Fire(IEnemyBase* shooter, const vec2f& from, const vec2f& to, int32_t resource,
                                       float damage, float size, float arc)
{
    Ref<MissileWeapon> missile(new MissileWeapon(resource));
    missile->m_damage = damage;
    GameObject* object = shooter ? shooter->GetGameObject() : nullptr;
    const VoduvResource* definition = VoduvResource::Get(resource);
    // Without a shooter's object or a definition the missile never gets the flying state, so Start
    // leaves it out of the in-flight list.
    if (object && definition)
    {
        // The shooter is kept by a safe reference to its object: a gone shooter's missile is never
        // caught, and the missile does not keep the shooter alive.
        missile->m_shooter = shooter;
        missile->m_shooterObject.Set(object);
        // It sticks where it first meets a block.
        missile->SetBounce(false);
        missile->SetCollectState(kFlying);
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The arc term grows with the distance only up to the cap. A shot 100 units straight along
        // x with an arc of 0.05 has c = 6 and gets the velocity (500, 150); at 4 units c is 4 and
        // the second part is 100. With a length of 0 no velocity is set, which also avoids the
        // division.
        const float c = std::clamp(length, 0.0f, kArcDistanceCap);
        if (length > 0.0f)
            missile->SetVelocity(vec2f(dx / length * kLaunchSpeed, (dy / length + c * arc) * kLaunchSpeed));
        missile->SetAcceleration(vec2f(0.0f, kGravity));
        const float side = std::max(size, 0.0f);
        // Only the picture follows the size; the box that targets test stays kBoxSide wide, so a
        // larger missile is no easier to catch.
        missile->m_drawnSize = vec2f(side, side);
        missile->GetSizeRect().SetSize(kBoxSide, kBoxSide);
        missile->SetSpin(0.0f);
    }
    missile->SetPosition(from);
    // Landed here means frozen: IsInFlight stays false until Start clears it.
    missile->SetLanded(true);
    return missile;
}

void MissileWeapon::Start()
{
    float life = kDefaultLife;
    if (const VoduvResource* definition = VoduvResource::Get(GetResource());
        definition && definition->HasProperty(Prop_life))
        life = definition->properties.GetFloat(Prop_life, 0.0f, kDefaultLife);
    SetLifeTime(life, kLifeFade);
    SetRotateWithVelocity(true);
    SetLanded(false);
    SetSpin(0.0f);
    JoinWorldDrops();
    // The search keeps a second Start from listing the missile twice.
    if (GetFlightState() == kFlying && std::find(s_inFlight.begin(), s_inFlight.end(), this) == s_inFlight.end())
        s_inFlight.push_back(this);
}

void MissileWeapon::Update(float dt)
{
    DynamicEntity::Update(dt);
    if (!m_light)
        return;
    // The light has a position of its own, so it is copied after the base update has moved the
    // missile.
    m_light->SetPosition(GetTransform()->GetPosition());
    m_light->SetActive(!IsHidden());
}

void MissileWeapon::SetLight(int32_t range, float intensity, const Color3i& colour)
{
    // A light is made once; later calls change the existing one through the setters below.
    if (!m_light)
        m_light = std::make_unique<DLightPos>(GetTransform()->GetPosition(), range, intensity, colour, true);
    m_light->SetRange(range);
    m_light->SetIntensity(intensity);
    m_light->SetColour(colour);
    m_light->SetPosition(GetTransform()->GetPosition());
    m_light->SetActive(true);
}

void MissileWeapon::DropShooter()
{
    // With its object reference empty GetShooter answers null, and CatchMissiles passes over a
    // missile without a shooter.
    m_shooter = nullptr;
    m_shooterObject.Set(nullptr);
}

BBox MissileWeapon::GetBox() const
{
    return BBox(GetTransform()->GetPosition(), vec2f(kBoxSide, kBoxSide), vec2f(0.5f, 0.5f));
}

int64_t MissileWeapon::IntegerSqrt(int64_t g)
{
    if (g <= 0)
        return 0;
    // Unsigned, so that the first step of a very large g cannot overflow.
    const uint64_t value = static_cast<uint64_t>(g);
    uint64_t older = 1;
    uint64_t old = 1;
    for (;;)
    {
        // The comparison with the value of two steps before also ends a cycle between two
        // neighbours: 8 runs 4, 3, 2, 3 and answers 3, while 10 runs 5, 3, 3, 3 and answers 3.
        const uint64_t next = (old + value / old) / 2;
        if (next == older)
            return static_cast<int64_t>(next);
        older = old;
        old = next;
    }
}

float MissileWeapon::HitChance(float accuracy, float range, int64_t cellDistanceSq)
{
    const float d = static_cast<float>(IntegerSqrt(cellDistanceSq));
    if (!(range < d))
        return accuracy;
    // A shooter without a range would divide by 0: beyond its own cell it never hits.
    if (range <= 0.0f)
        return 0.0f;
    // With an accuracy of 0.8 and a range of 10, a distance of 15 gives (1 - 0.5) * 0.8 = 0.4. At
    // 20 it is 0 and beyond that negative, which the caller's roll takes as a miss.
    return (1.0f - (d - range) / range) * accuracy;
}

int32_t MissileWeapon::CatchMissiles(IEnemyBase& target, const BBox& box, const CatchRule& rule)
{
    int32_t hits = 0;
    // By index: a hit's damage may end a missile's shooter, never a missile, but the list is read
    // again each step all the same.
    for (size_t i = 0; i < s_inFlight.size(); ++i)
    {
        MissileWeapon* missile = s_inFlight[i];
        if (!missile->IsInFlight() || !missile->GetBox().Intersects(box))
            continue;
        IEnemyBase* shooter = missile->GetShooter();
        // A missile passed over here is not resolved: it flies on and another target may still
        // catch it.
        if (!shooter || !shooter->CanAttack(&target))
            continue;
        const float chance =
            HitChance(missile->m_hitChance, missile->m_shooterRange, shooter->CellDistanceSqTo(target.GetCell()));
        // A chance of 0.4 hits on rolls below 40. The comparison is strict, so a chance of 0
        // misses even on a roll of 0.
        if (chance * 100.0f > static_cast<float>(Random::Int(100)))
        {
            ++hits;
            target.ApplyDamage(shooter, missile->m_damage, rule.kind);
            if (Sounds* sounds = Sounds::InstanceIfExists())
                sounds->Play(String(kHitSound), target.GetPosition(), vec2f(0.0f, 0.0f));
            if (rule.hideOnHit)
                missile->SetHidden(true);
            if (rule.dropShooterOnHit)
                missile->DropShooter();
        }
        // A miss resolves the missile as well; otherwise it would be rolled again on each step in
        // which the boxes still meet.
        missile->SetCollectState(kResolved);
        target.SetMissCount(0);
    }
    return hits;
}
