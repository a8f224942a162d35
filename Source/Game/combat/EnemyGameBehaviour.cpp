// The attackable behaviour base: registration, health, the target mark and the record.
#include "Source/Game/combat/EnemyGameBehaviour.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Sprite.h"
#include "core/FileUtils.h"

#include <cmath>

namespace
{
// Makes a plain game object attackable by giving it health, a target mark and a saved record.
// Position, cell and size are not stored here but read from the owner and its transform, with
// fallback values when these are absent. Being alive depends on the owner and on the flag that
// OnDestroy sets, not on health. The mark can be drawn in two ways: Render queues it with the
// camera offset, while DrawMark draws at once with the caller's offset.
constexpr int32_t kEnemyLayerBit = 0x8;
constexpr float kMarkSize = 40.0f;
} // namespace

EnemyGameBehaviour::EnemyGameBehaviour() = default;

EnemyGameBehaviour::~EnemyGameBehaviour() = default;

void EnemyGameBehaviour::Awake()
{
    // Only the enemy layer: the ownership flag beside the mask stays as the owner's maker set it.
    // Placed buildings are already owned outside the object manager, and a plain object that
    // carries an attackable behaviour (a pirate ship) must still be deleted by the manager.
    if (GameObject* owner = GetOwner())
        owner->SetLayerMask(owner->GetLayerMask() | kEnemyLayerBit);
}

void EnemyGameBehaviour::Update(float dt)
{
    // Cleared before the tasks run, so the traces left afterwards belong to this update only.
    Behaviour::Debugger::Clear();
    TaskBehaviour::Update(dt);
}

void EnemyGameBehaviour::Render()
{
    if (!IsMarked() || !GetOwner())
        return;
    vec2f offset(0.0f, 0.0f);
    if (const IRenderWorld* world = IRenderWorld::Current())
        offset = world->GetRenderView().cameraOffset;
    const vec2f at = GetPosition();
    // Half the height lifts the mark: an owner 80 high raises it by 40.
    const float raise = GetOwner()->GetSizeRect().GetSize().y * 0.5f;
    // The drawer runs later, so it captures the kind and point by value and not this object. It
    // stays valid even if the behaviour is gone by then, and the sprite is looked up only at
    // drawing time.
    PushFnDrawer(kMarkLayer, [kind = GetMarkKind(), point = vec2f(at.x + offset.x, at.y + offset.y - raise)]() {
        if (Sprite* sprite = EnemyManager::Instance()->GetMarkSprite(kind))
        {
            sprite->SetPosition(point);
            sprite->ScaleToFit(kMarkSize, true);
            sprite->Draw(true);
        }
    });
}

void EnemyGameBehaviour::DrawMark(float offsetX, float offsetY) const
{
    if (!IsMarked() || !GetOwner())
        return;
    Sprite* sprite = EnemyManager::Instance()->GetMarkSprite(GetMarkKind());
    if (!sprite)
        return;
    const vec2f at = GetPosition();
    const float raise = GetOwner()->GetSizeRect().GetSize().y * 0.5f;
    // The sprite belongs to the mark kind, not to this object, so position and scale are set anew
    // before each draw.
    sprite->SetPosition(vec2f(at.x + offsetX, at.y + offsetY - raise));
    sprite->ScaleToFit(kMarkSize, true);
    sprite->Draw(true);
}

void EnemyGameBehaviour::OnDestroy() { m_removed = true; }

void EnemyGameBehaviour::SetPosition(const vec2f& point)
{
    Transform* transform = GetTransform();
    if (!transform || transform->GetLocalPosition() == point)
        return;
    transform->SetPosition(point);
}

vec2f EnemyGameBehaviour::GetPosition() const
{
    const Transform* transform = GetTransform();
    return transform ? transform->GetPosition() : vec2f(0.0f, 0.0f);
}

vec2i EnemyGameBehaviour::GetCell() const
{
    const Transform* transform = GetTransform();
    return transform ? transform->GetCell() : vec2i(-1, -1);
}

vec2i EnemyGameBehaviour::GetTargetSize() const
{
    const GameObject* owner = GetOwner();
    if (!owner)
        return vec2i(0, 0);
    const vec2f size = owner->GetSizeRect().GetSize();
    // Adding 0.5 before floor rounds halves upwards: 59.4 gives 59 and 59.5 gives 60.
    return vec2i(static_cast<int32_t>(std::floor(size.x + 0.5f)), static_cast<int32_t>(std::floor(size.y + 0.5f)));
}

bool EnemyGameBehaviour::IsAlive() const
{
    const GameObject* owner = GetOwner();
    // The flag is needed beside the owner's own state, because the behaviour can be removed while
    // its owner still exists.
    return owner && !owner->IsDestroyed() && !m_removed;
}

BBox EnemyGameBehaviour::GetBounds() const
{
    const GameObject* owner = GetOwner();
    return owner ? owner->GetSizeRect() : BBox();
}

void EnemyGameBehaviour::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    (void)attacker, (void)kind;
    // With health 10 and damage 12 the value is briefly -2 before it is set to 0. Reaching 0
    // neither removes the object here nor makes IsAlive false.
    SetHealth(GetHealth() - amount);
    if (GetHealth() < 0.0f)
        SetHealth(0.0f);
}

void EnemyGameBehaviour::Remove()
{
    // The base class part runs first, while the owner has not yet been asked to go; without an
    // owner it is all that happens.
    IEnemyBase::Remove();
    if (GameObject* owner = GetOwner())
        GameObject::Destroy(owner);
}

void EnemyGameBehaviour::SaveState(IByteStream& stream)
{
    // LoadState reads in this same order, so changing one without the other would misread existing
    // records.
    FileUtils::WriteFloat32(stream, GetHealth());
    GameBehaviour::SaveState(stream);
}

bool EnemyGameBehaviour::LoadState(IByteStream& stream)
{
    float health = 0.0f;
    if (!FileUtils::ReadFloat32(stream, health))
        return false;
    // Reached only after a complete read, so a failed one leaves the health as it was. If the base
    // record then fails, the new health stays in place.
    SetHealth(health);
    return GameBehaviour::LoadState(stream);
}
