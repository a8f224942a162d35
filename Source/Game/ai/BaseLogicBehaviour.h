// A behaviour with a task scheduler and a behaviour tree that it ticks every frame; creature logic
// derives from it and builds its state machine and tree in one of its start-up hooks.
#pragma once

#include "Source/Game/ai/BehaviourDebugger.h"
#include "Source/Game/ai/BehaviourTree.h"
#include "Source/Game/ai/StateMachine.h"
#include "Source/Game/objects/TaskBehaviour.h"

#include <memory>

class BaseLogicBehaviour : public TaskBehaviour, public Behaviour::Debugger
{
public:
    ~BaseLogicBehaviour() override;

    // Clears the debugger's lists, runs the scheduler's update, then ticks the root once with the
    // frame time while the root exists and is active.
    void Update(float dt) override;
    // The status of the root's latest tick (success before any tick).
    Behaviour::NodeStatus GetLastStatus() const { return m_lastStatus; }
    // The debugger shows the tree.
    Behaviour::Node* GetRoot() const override { return m_root.get(); }

    Behaviour::Node* GetTreeRoot() const { return m_root.get(); }
    IStateMachine* GetStateObject() const { return m_state.get(); }
    // Each replaces (and deletes) the one held before.
    void SetTreeRoot(Behaviour::NodePtr root) { m_root = std::move(root); }
    void SetStateObject(std::unique_ptr<IStateMachine> state) { m_state = std::move(state); }

private:
    // The tree goes before the state object it may refer to.
    std::unique_ptr<IStateMachine> m_state;
    Behaviour::NodePtr m_root;
    Behaviour::NodeStatus m_lastStatus = Behaviour::kSuccess;
};
