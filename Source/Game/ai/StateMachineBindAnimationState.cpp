// The two-way binding of a state machine and an animation state.
#include "Source/Game/ai/StateMachineBindAnimationState.h"

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/render/AnimationBehaviour.h"

// Carries state changes between a machine and one holder by polling. The constructors store both
// current values as last seen, so a state that was already set is not copied on the first update.
// Each Update reads both sides, compares them with those values and walks the pairs until one copy
// is made. HolderState and SetHolderState hide which kind of holder is attached, so the walk is
// the same for both.
StateMachineBindAnimationState::StateMachineBindAnimationState(IStateMachine* machine, StateEntity* holder,
                                                               std::vector<Pair> pairs)
    : m_machine(machine), m_entity(holder), m_pairs(std::move(pairs))
{
    m_lastCode = m_machine ? m_machine->GetState() : 0;
    m_lastState = HolderState();
}

StateMachineBindAnimationState::StateMachineBindAnimationState(IStateMachine* machine, AnimationBehaviour* holder,
                                                               std::vector<Pair> pairs)
    : m_machine(machine), m_animation(holder), m_pairs(std::move(pairs))
{
    m_lastCode = m_machine ? m_machine->GetState() : 0;
    m_lastState = HolderState();
}

HashString StateMachineBindAnimationState::HolderState() const
{
    if (m_entity)
        return m_entity->GetCurrentState();
    if (m_animation)
        return m_animation->GetCurrentState();
    return HashString();
}

void StateMachineBindAnimationState::SetHolderState(const HashString& name)
{
    if (m_entity)
        m_entity->SetState(name);
    else if (m_animation)
        m_animation->SetState(name);
}

void StateMachineBindAnimationState::Update(float dt)
{
    (void)dt;
    if (!m_machine || (!m_entity && !m_animation))
        return;
    const int32_t code = m_machine->GetState();
    const HashString state = HolderState();
    for (const Pair& pair : m_pairs)
    {
        // List order outranks the machine: with pairs (1, a) and (2, b), a machine gone to 2 while
        // the animation went to a ends at 1.
        if (code != m_lastCode && code == pair.first)
        {
            SetHolderState(pair.second);
            break;
        }
        if (state.Hash() != m_lastState.Hash() && state.Hash() == pair.second.Hash())
        {
            m_machine->SetState(pair.first);
            break;
        }
    }
    // Both sides are read again after the copy, so a value just copied across does not count as a
    // new change next time and bounce back.
    m_lastCode = m_machine->GetState();
    m_lastState = HolderState();
}
