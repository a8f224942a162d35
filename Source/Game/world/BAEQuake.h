// The shake of a block cell: the offset swings along a direction drawn anew for every swing.
#pragma once

#include "Source/Game/world/BlocksAniEffect.h"

class BAEQuake : public BlocksAniEffect
{
public:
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
