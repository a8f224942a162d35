// The logic of a pirate of a landing party: while it has no one to fight it walks between the
// patrol points of the pirate spawner it belongs to, in a shuffled order, resting a few seconds at
// each; a pirate without patrol points walks back to where it first stood and is removed.
// A small tree over a three-valued state machine (patrol, unused, leaving), ticked by the
// behaviour's update. The state is not saved: a loaded pirate patrols again from the first point
// of a freshly shuffled copy of its spawner's list.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class BaseMob;

class PirateBehaviour : public BaseLogicBehaviour
{
public:
    enum class PirateState : int32_t
    {
        Patrol = 0,
        // Never entered.
        Unused = 1,
        Leaving = 2,
    };
    static constexpr int32_t kStateCount = 3;
    // A walk gives up after this long (with the time-out's spread of 5 %); the rest at a point
    // lasts the mean with its spread.
    static constexpr float kWalkTimeOut = 60.0f;
    static constexpr float kRestMean = 5.0f;
    static constexpr float kRestSpread = 2.5f;
    // The activity and movement state of a creature resting after a reset to idle: the tree
    // sleeps while the owner is in both.
    static constexpr int32_t kIdleRest = 29;

    // The owner becomes the mob of the object; the state machine and the tree are built; when the
    // pirate's Transform has a parent whose object carries a pirate spawner, the spawner's patrol
    // points are copied and shuffled twice.
    void Start() override;
    // The root is enabled unless the owner rests after a reset to idle; then the logic's update.
    void Update(float dt) override;

    // The action "select patrol point": a target reached is dropped; without a target, the next
    // point of the list (cyclically) becomes it, or with an empty list the pirate starts leaving.
    void SelectPatrolPoint();
    // Where the patrol walk goes: the nearest cell with footing from the patrol target.
    vec2i GetPatrolWalkTarget() const;

    BaseMob* GetMob() const { return m_owner; }
    PirateState GetState() const;
    const std::vector<vec2i>& GetPatrolPoints() const { return m_patrolPoints; }
    void SetPatrolPoints(std::vector<vec2i> points) { m_patrolPoints = std::move(points); }
    const vec2i& GetPatrolTarget() const { return m_patrolTarget; }
    void SetPatrolTarget(const vec2i& cell) { m_patrolTarget = cell; }
    int32_t GetPatrolIndex() const { return m_patrolIndex; }

private:
    void BuildTree();
    // The leaving's actions: the owner's object goes.
    void RemoveOwner();

    BaseMob* m_owner = nullptr;
    std::vector<vec2i> m_patrolPoints;
    // (0, 0) stands for none.
    vec2i m_patrolTarget{0, 0};
    int32_t m_patrolIndex = -1;
};
