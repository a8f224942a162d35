// A behaviour with a task scheduler and a behaviour tree that it ticks every frame; creature logic
// derives from it and builds its state machine and tree in one of its start-up hooks.
// Stand-in: the scheduler, the owned tree root and state object, and the update; the debugger
// side (its trace lists and picking) comes with the debug tools.
#pragma once

#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/objects/TaskBehaviour.h"

#include <memory>

class BaseLogicBehaviour : public TaskBehaviour
{
public:
    ~BaseLogicBehaviour() override;

    // The scheduler's update, then one tick of the root with the frame time while the root
    // exists and is active.
    void Update(float dt) override;

    Behaviour::Node* GetTreeRoot() const { return m_root.get(); }
    IStateMachine* GetStateObject() const { return m_state.get(); }
    // Each replaces (and deletes) the one held before.
    void SetTreeRoot(Behaviour::NodePtr root) { m_root = std::move(root); }
    void SetStateObject(std::unique_ptr<IStateMachine> state) { m_state = std::move(state); }

private:
    // The tree goes before the state object it may refer to.
    std::unique_ptr<IStateMachine> m_state;
    Behaviour::NodePtr m_root;
};
