// A shake of the target's position offset: along a new random direction every update, as far as
// the amplitude times the sine of a phase that turns with the frequency; the target comes back
// to (0, 0) when the duration has passed. The camera shake is one.
#pragma once

#include "Source/Game/render/AnimationInterface.h"
#include "core/Vec2.h"

#include <cstdint>

class AniShake : public AnimationInterface<float>
{
public:
    // Frequency in cycles per second, amplitude in world units, duration in seconds; the flag is
    // kept for its owner and read by nothing here.
    AniShake(float frequency, float amplitude, float duration, uint8_t flag)
        : AnimationInterface<float>(0.0f, 1.0f, duration), m_amplitude(amplitude), m_frequency(frequency), m_flag(flag)
    {
    }

    // Draws a new direction.
    void Start() override;
    void Update(float dt) override;

    const vec2f& GetDirection() const { return m_direction; }
    float GetPhase() const { return m_phase; }
    int32_t GetCycles() const { return m_cycles; }
    uint8_t GetFlag() const { return m_flag; }

private:
    // A unit vector at a random angle.
    void NewDirection();

    vec2f m_direction{0.0f, 0.0f};
    float m_amplitude;
    float m_frequency;
    // Degrees.
    float m_phase = 0.0f;
    int32_t m_cycles = 1;
    uint8_t m_flag;
};
