// A placed entity that can be attacked: a building with health, a health bar, a hit box and the
// crash that follows when its health runs out. It is in the registry of attackable objects for its
// whole life, so that the creatures' target searches find it.
// Not yet: the missile check and the network message of a changed health, which come with the
// missiles' flight and the network layer.
#pragma once

#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/items/ItemEntity.h"
#include "core/BBox.h"
#include "core/RecordIo.h"

#include <cstdint>

class BattleEntity : public ItemEntity, public IEnemyBase
{
public:
    // The side of the default hit box, in world units.
    static constexpr float kHitBoxSide = 60.0f;
    // The layer of the health bar.
    static constexpr int32_t kHealthBarLayer = 98;

    // Joins the registry of attackable objects (made on first use); leaves it when destroyed.
    BattleEntity();
    ~BattleEntity() override;

    float GetHealth() const override { return m_health; }
    float GetMaxHealth() const override { return m_maxHealth; }
    void SetHealth(float health) { m_health = health; }
    void SetMaxHealth(float health) { m_maxHealth = health; }
    bool IsAlive() const override { return m_health > 0.0f; }

    // The attackable codes; a building (0x1000), harmless (8), of the other clan (4) here.
    int32_t GetType() const override { return 0x1000; }
    int32_t GetHostility() const override { return 8; }
    int32_t GetClan() const override { return 4; }
    // The size the combat system aims at, in world units.
    virtual vec2i GetTargetSize() const { return vec2i(60, 60); }
    // The hit box: 60 by 60 centred on the entity.
    BBox GetHitBox() const;

    // The placed entity's frame, then the crash hook once when the health has run out.
    void Update(float dt) override;
    // Lowers the health; at 0 or below the crash hook runs (once).
    void ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind) override;
    // The entity is broken or its health used up; true lets the world remove it.
    virtual bool OnCrash() { return true; }
    bool HasCrashed() const { return m_crashed != 0; }

    // The entity's drawing, then the health bar in layer 98 while the health is below its maximum.
    bool Draw(const vec2f& offset) override;

    // Health and maximum health (float32 each), then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override { return LoadBattleRecord(stream, RecordIo::kAlways); }

protected:
    // Reads the health and maximum health from files of version `since` on (older files keep the
    // values the entity has), then the placed entity's record.
    bool LoadBattleRecord(IByteStream& stream, int since);
    // Runs the crash hook once.
    void Crash();

private:
    float m_health = 50.0f;
    float m_maxHealth = 50.0f;
    uint8_t m_crashed = 0;
};
