// A placed item that falls into place by a simple physics of its own until it touches ground
// (the base of supply parcels).
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class SoundInstance;

class DynamicItemEntity : public ItemEntity
{
public:
    DynamicItemEntity();
    ~DynamicItemEntity() override;

    // ItemEntity's update, then, until landed: acceleration (an eighth in water), the fall speed
    // limit, the move, the water surface's splash and slowdown, and the grid contact that lands it.
    void Update(float dt) override;
    // Landed, velocity, the draw layer and acceleration, then the ItemEntity record.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    bool IsLanded() const { return m_landed != 0; }
    void SetLanded(bool landed) { m_landed = landed ? 1 : 0; }
    const vec2f& GetVelocity() const { return m_velocity; }
    void SetVelocity(const vec2f& velocity) { m_velocity = velocity; }
    const vec2f& GetAcceleration() const { return m_acceleration; }
    void SetAcceleration(const vec2f& acceleration) { m_acceleration = acceleration; }
    float GetMaxFallSpeed() const { return m_maxFallSpeed; }
    void SetMaxFallSpeed(float speed) { m_maxFallSpeed = speed; }
    float GetFallDistance() const { return m_fallDistance; }

private:
    vec2f m_acceleration;
    vec2f m_velocity;
    uint8_t m_landed = 0;
    float m_fallDistance = 0.0f;
    float m_maxFallSpeed = 300.0f;
    Ref<SoundInstance> m_impactSound;
    int32_t m_splashEffect = -1;
};
