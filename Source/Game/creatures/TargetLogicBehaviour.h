// Sends a data-driven creature to a cell that other code gives it: the creature walks to a free
// standing place at or near the cell, stays about two seconds and then forgets the target.
#pragma once

#include "Source/Game/ai/BaseLogicBehaviour.h"
#include "Source/Game/creatures/ICommonTargetBehaviour.h"

#include <cstdint>

class BaseMob;
class World;

class TargetLogicBehaviour : public BaseLogicBehaviour, public ICommonTargetBehaviour
{
public:
    // The states of its machine.
    enum class State : int32_t
    {
        Waiting = 0,
        Going = 1,
    };
    // The walk gives up after this long (with a spread of 5 %), the stay lasts the mean of the
    // wait with its spread.
    static constexpr float kWalkTimeOut = 60.0f;
    static constexpr float kStayMean = 2.0f;
    static constexpr float kStaySpread = 1.0f;

    // Builds the state machine and the tree (again, when the configuration is replaced; the
    // target stays). On an object that is not a data-driven creature it builds nothing and the
    // behaviour does nothing: the nodes walk the creature.
    void Awake() override;

    void SetTarget(const CellPos& cell) override { m_target = cell; }
    CellPos GetTarget() const override { return m_target; }

    BaseMob* GetMob() const { return m_mob; }
    // The state of the machine; Waiting before Awake.
    State GetState() const;
    // Where a walk to the target goes: the nearest cell with footing from it, on the owner's world.
    CellPos FindDestination() const;
    // The nearest cell with footing from a cell of the world (the cell itself when none has any):
    // the creature logics above this folder reach the scripts' search through it.
    static CellPos FootholdNear(const World* world, const CellPos& cell);

private:
    BaseMob* m_mob = nullptr;
    CellPos m_target;
};
