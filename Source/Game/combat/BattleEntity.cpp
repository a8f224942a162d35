// The attackable placed entity.
#include "Source/Game/combat/BattleEntity.h"

#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/render/Render.h"

#include <algorithm>

BattleEntity::BattleEntity() = default;

// Leaves the registry before the entity's own members are destroyed, so that no query meets it half taken apart.
BattleEntity::~BattleEntity()
{
    if (EnemyManager* registry = EnemyManager::InstanceIfExists())
        registry->Unregister(this);
}

BBox BattleEntity::GetHitBox() const
{
    return BBox(GetTransform()->GetPosition(), vec2f(kHitBoxSide, kHitBoxSide), vec2f(0.5f, 0.5f));
}

void BattleEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    if (m_health <= 0.0f)
        Crash();
}

void BattleEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    IEnemyBase::ApplyDamage(attacker, amount, kind);
    m_health -= amount;
    if (m_health <= 0.0f)
        Crash();
}

void BattleEntity::Crash()
{
    if (m_crashed)
        return;
    m_crashed = 1;
    if (OnCrash())
        MarkRemoved();
}

bool BattleEntity::Draw(const vec2f& offset)
{
    if (!ItemEntity::Draw(offset))
        return false;
    if (m_maxHealth > 0.0f && m_health < m_maxHealth)
        if (::Render* render = ::Render::InstanceIfExists())
        {
            const float fraction = std::max(0.0f, m_health / m_maxHealth);
            const vec2f at =
                GetTransform()->GetPosition() + offset - vec2f(kHitBoxSide * 0.5f, kHitBoxSide * 0.5f + 8.0f);
            render->PushImage(kHealthBarLayer, at, vec2f(kHitBoxSide, 5.0f), false, nullptr, true, 0.0f,
                              Color4i(40, 0, 0, 200));
            render->PushImage(kHealthBarLayer, at, vec2f(kHitBoxSide * fraction, 5.0f), false, nullptr, true, 0.0f,
                              Color4i(220, 30, 30, 255));
        }
    return true;
}

void BattleEntity::SaveState(IByteStream& stream)
{
    RecordIo::Writer(stream).Float(m_health).Float(m_maxHealth);
    ItemEntity::SaveState(stream);
}

bool BattleEntity::LoadBattleRecord(IByteStream& stream, int since)
{
    if (!RecordIo::Reader(stream).Float(m_health, since).Float(m_maxHealth, since).Ok())
        return false;
    return ItemEntity::LoadState(stream);
}
