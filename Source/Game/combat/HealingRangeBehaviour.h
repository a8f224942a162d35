// Heals the dwarves around its object, once or at an interval, with an effect for each healed one
// that the other players see too.
#pragma once

#include "Source/Game/combat/IToolAction.h"
#include "Source/Game/objects/TaskBehaviour.h"
#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class HealingRangeBehaviour : public TaskBehaviour, public IToolAction
{
public:
    static constexpr uint32_t kTargetMask = 8;
    static constexpr float kCellUnits = 60.0f;
    static constexpr float kEffectLifeTime = 5.0f;
    static constexpr float kEffectEndTime = 10.0f;
    static constexpr int32_t kEffectLayer = 97;

    // Reads "radius", "interval", "max_count", "duration", "healing", "target_effect", "effect"
    // and "targets".
    void Awake() override;
    // With an interval, a repeating pulse every interval; otherwise one pulse now, and the
    // behaviour removes itself.
    void Start() override;
    // One pulse: up to max count live dwarves of the target kinds within the radius that need
    // healing are healed, each with the effect at this object and its message to the peers.
    void HealPulse();

    // Moves the object to the point.
    void SetTarget(const vec2f& point) override;
    void SetResource(int32_t resource) override { (void)resource; }

    float GetRadius() const { return m_radius; }
    float GetInterval() const { return m_interval; }
    int32_t GetMaxCount() const { return m_maxCount; }
    float GetDuration() const { return m_duration; }
    const std::vector<int32_t>& GetTargets() const { return m_targets; }

private:
    float m_radius = 0.0f;
    float m_interval = 0.0f;
    int32_t m_maxCount = 1;
    float m_duration = -1.0f;
    float m_healing = 0.0f;
    String m_targetEffect;
    String m_effect;
    std::vector<int32_t> m_targets;
};
