// The lurker colony's awakener: dwarves' work near a sleeping lurker (finished digs and builds,
// walking into its cell) raises the lurker's score; when one lurker reports that its score is high
// enough, or a dwarf strikes the block a lurker lies on, the whole colony wakes, one lurker at a
// time from the nearest to the farthest. A colony that has lost all its lurkers is removed.
#pragma once

#include "Source/Game/objects/TaskBehaviour.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class GameObject;

class LurkerColonyAwakener : public TaskBehaviour
{
public:
    static constexpr const char* kDigEvent = "Worker_DigComplete";
    static constexpr const char* kBuildEvent = "Worker_BuildComplete";
    static constexpr const char* kHitEvent = "Worker_HitBlock";

    LurkerColonyAwakener();
    ~LurkerColonyAwakener() override;

    // The four cell events, then "score_radius", "score_dig", "score_walk", "score_build" and
    // "wakeup_duration".
    void Awake() override;
    // The scheduler; then an object without lurkers left is destroyed.
    void Update(float dt) override;

    void OnDigComplete(const vec2i& cell) { AddScoreNear(cell, m_digScore, static_cast<float>(m_scoreRadius)); }
    void OnBuildComplete(const vec2i& cell) { AddScoreNear(cell, m_buildScore, static_cast<float>(m_scoreRadius)); }
    void OnPositionChange(const vec2i& cell) { AddScoreNear(cell, m_walkScore, 1.0f); }
    // Wakes the colony from the lurker lying on the struck block (the cell above it).
    void OnHitBlock(const vec2i& cell);

    // Gives the score to each lurker strictly within the radius (in cells) of the cell, in order,
    // until one reports that it is to wake; the colony then wakes from that one.
    void AddScoreNear(const vec2i& cell, float score, float radius);
    // Starts waking the colony from the trigger lurker; ignored while a waking is under way.
    void WakeColony(GameObject* trigger);
    // The task body: wakes the nearest lurker not yet woken that is still in the colony, and
    // schedules itself again while lurkers are left.
    void WakeNext();

    int32_t GetScoreRadius() const { return m_scoreRadius; }
    float GetDigScore() const { return m_digScore; }
    float GetWalkScore() const { return m_walkScore; }
    float GetBuildScore() const { return m_buildScore; }
    float GetWakeupDuration() const { return m_wakeupDuration; }
    size_t GetWakeQueueSize() const { return m_wakeQueue.size(); }

private:
    int32_t m_scoreRadius = 0;
    float m_digScore = 0.0f;
    float m_walkScore = 0.0f;
    float m_buildScore = 0.0f;
    float m_wakeupDuration = 0.0f;
    bool m_taskPending = false;
    // Lurkers still to wake, farthest first. Safe references: a lurker destroyed before its turn
    // reads null and is skipped.
    std::vector<std::unique_ptr<SafeRef<GameObject>>> m_wakeQueue;
};
