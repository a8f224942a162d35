// The frost folk's camp entity: health, fire, hostility and destruction.
#include "Source/Game/races/FrostlingCampEntity.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/Frostling.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/PropertyEnum.h"

// Runs a placed camp that can be attacked, from its template's health to its destruction. The fire
// starts lazily while drawing, because its place comes from a skeleton bone, and its effect id
// stays in the entity until a crash or the destructor stops it. Damage and destruction are passed
// on to the state shared by all frostlings, which holds the hostility timer and the countdown to
// the next camp.
REGISTER_GAME_OBJECT(FrostlingCampEntity)

namespace
{
const HashString kHealthKey("healt");
const HashString kFireKey("fire");
} // namespace

FrostlingCampEntity::~FrostlingCampEntity() { StopEffects(); }

// An id of -1 means no effect is running. Both ids are reset even when the Effecter is already
// gone, so a second call, such as the destructor's after a crash, does nothing.
void FrostlingCampEntity::StopEffects()
{
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        if (m_fireEffect != -1)
            effects->Stop(m_fireEffect);
        if (m_secondEffect != -1)
            effects->Stop(m_secondEffect);
    }
    m_fireEffect = -1;
    m_secondEffect = -1;
}

void FrostlingCampEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

void FrostlingCampEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    UpdateMissileHits();
}

bool FrostlingCampEntity::Draw(const vec2f& offset)
{
    const bool drawn = BattleEntity::Draw(offset);
    SpineAniWrapper* skeleton = GetSkeleton();
    const Item* item = GetItem();
    Effecter* effects = Effecter::InstanceIfExists();
    // The crash check matters because OnCrash sets the id back to -1; without it the next draw
    // would light the fire again.
    if (m_fireEffect == -1 && skeleton && item && effects && !HasCrashed())
    {
        if (SpineAnimationEntity* instance = skeleton->GetInstance())
            instance->Update(0.0f, true);
        const IGameWorld* world = IGameWorld::Of(CurrentWorld);
        // Half a cell is added to the bone's height: with cells of 60 the fire sits 30 further
        // along y.
        const float half = world ? static_cast<float>(world->GetCellSize()) * 0.5f : 0.0f;
        const vec2f bone = skeleton->GetBonePosition("fire", 1, 1.0f);
        const vec2f at(GetTransform()->GetPosition().x + bone.x, GetTransform()->GetPosition().y + bone.y + half);
        if (const String* fire = item->params.Find(kFireKey); fire && !fire->empty())
            m_fireEffect =
                effects->Play(fire->c_str(), &at, true, false, 0.0f, kFireLayer, 0.0f, true, true, 0.0f, 0.0f);
    }
    return drawn;
}

void FrostlingCampEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    // Each such blow restarts the full hostility time. Without an attacker the folk's mood is
    // unchanged, but the damage still counts.
    if (attacker && attacker->IsType(0x1))
        Frostling::MakeFolkHostile();
    BattleEntity::ApplyDamage(attacker, amount, kind);
}

bool FrostlingCampEntity::OnCrash()
{
    Frostling::OnCampDestroyed(GetCellPos(), IsReplica());
    StopEffects();
    return true;
}

bool FrostlingCampEntity::LoadState(IByteStream& stream)
{
    if (!BattleEntity::LoadState(stream))
        return false;
    // Unlike SetItem, this leaves the current health alone, so loading does not refill it from the
    // template.
    SetMaxHealth(GetParam(kHealthKey, kDefaultHealth));
    return true;
}
