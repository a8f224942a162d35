// Keeps a state machine and an animation-state holder (a state entity or an animation behaviour)
// in step both ways: a machine change to a bound code sets the bound animation state, an animation
// state change to a bound name sets the machine.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/HashString.h"

#include <cstdint>
#include <utility>
#include <vector>

class AnimationBehaviour;
class IStateMachine;
class StateEntity;

class StateMachineBindAnimationState : public GameBehaviour
{
public:
    using Pair = std::pair<int32_t, HashString>;

    // Neither is owned; one holder is set. The current machine code and animation state are the
    // last seen values.
    StateMachineBindAnimationState(IStateMachine* machine, StateEntity* holder, std::vector<Pair> pairs);
    StateMachineBindAnimationState(IStateMachine* machine, AnimationBehaviour* holder, std::vector<Pair> pairs);

    // Copies the first change that matches a pair (the machine's first within a pair), then keeps
    // both sides as the last seen values.
    void Update(float dt) override;

private:
    HashString HolderState() const;
    void SetHolderState(const HashString& name);

    IStateMachine* m_machine = nullptr;
    StateEntity* m_entity = nullptr;
    AnimationBehaviour* m_animation = nullptr;
    std::vector<Pair> m_pairs;
    int32_t m_lastCode = 0;
    HashString m_lastState;
};
