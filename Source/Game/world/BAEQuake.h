// The shake of a block cell: the offset swings along a direction drawn anew for every swing.
#pragma once

#include "Source/Game/world/BlocksAniEffect.h"
#include "core/BlockPool.h"

class BAEQuake : public BlocksAniEffect
{
public:
    // Every blow on a block shakes it anew: the shakes' storage is kept for the next ones.
    static void* operator new(size_t size) { return BlockPool<BAEQuake>::Take(size); }
    static void operator delete(void* block, size_t size) { BlockPool<BAEQuake>::Give(block, size); }
    static constexpr float kDuration = 0.5f;
    // The swing's angle advances this many degrees a second.
    static constexpr float kDegreesPerSecond = 2000.0f;

    explicit BAEQuake(uint8_t kind);

    void Update(float dt) override;

    float GetPhase() const { return m_phase; }
    const vec2f& GetDirection() const { return m_direction; }

private:
    float m_amplitude = 1.0f;
    // Degrees.
    float m_phase = 0.0f;
    vec2f m_direction{0.0f, 0.0f};
};
