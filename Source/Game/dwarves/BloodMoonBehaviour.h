// The scene behaviour that decides on which nights a blood moon rises: once the colony has reached
// its start level it counts sunsets, and every few of them (a number drawn from "period") it sets
// the blackboard's "bloodmoon_active"; the next dawn clears it. The waves, the night sky and the
// spawners read that value.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>

class BloodMoonBehaviour : public GameBehaviour, public Behaviour::Debugger
{
public:
    // The colony level from which sunsets count when "start_level" is missing or 0.
    static constexpr int32_t kDefaultStartLevel = 8;

    BloodMoonBehaviour();
    // Removes its two event registrations.
    ~BloodMoonBehaviour() override;

    // Reads "start_level" and "period" and draws the first target.
    void Awake() override;
    // Listens to "SunsetNightHasCome" and "DayHasCome".
    void Start() override;
    // Only the debug view's own step.
    void Update(float dt) override;
    // Count, then target, as two 32-bit integers.
    void SaveState(IByteStream& stream) override;
    // Succeeds only when both are read.
    bool LoadState(IByteStream& stream) override;

    // At or above the start level: one more sunset; at the target a blood moon rises and a new
    // target is drawn.
    void OnSunset();
    // Every morning the blood moon sets.
    void OnDay();

    int32_t GetStartLevel() const { return m_startLevel; }
    int32_t GetPeriodMin() const { return m_periodMin; }
    int32_t GetPeriodMax() const { return m_periodMax; }
    int32_t GetTarget() const { return m_target; }
    int32_t GetCount() const { return m_count; }

private:
    int32_t m_startLevel = kDefaultStartLevel;
    int32_t m_periodMin = 0;
    int32_t m_periodMax = 0;
    int32_t m_target = 0;
    int32_t m_count = 0;
};
