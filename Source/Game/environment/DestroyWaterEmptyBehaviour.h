// Removes its object when the water in its cell runs low, optionally fading it out first.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"

#include <cstdint>

class DestroyWaterEmptyBehaviour : public TaskBehaviour
{
public:
    // The defaults of absent or zero parameters: a check every 2 s, a full cell needed.
    static constexpr float kDefaultInterval = 2.0f;
    static constexpr int32_t kDefaultMinWater = 5;

    // Reads "interval", "min_water" (fifths of a cell) and "fade" (seconds; 0: no fade).
    void Awake() override;
    // Schedules the first water check one interval ahead.
    void Start() override;

    float GetInterval() const { return m_interval; }
    int32_t GetMinWater() const { return m_minWater; }
    float GetFadeTime() const { return m_fadeTime; }

private:
    // Enough water: check again after the interval. Too little: destroy the owner, or attach a
    // fader and destroy the owner once the fade time has passed.
    void Check();

    float m_interval = 0.0f;
    int32_t m_minWater = 0;
    float m_fadeTime = 0.0f;
};
