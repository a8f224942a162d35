// A creature's stack of saved activities, movement states and paths, so that an interruption (a
// fight, a flight) can put back what the creature was doing.
#pragma once

#include "Source/Game/ai/PathContainer.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <memory>
#include <vector>

class AI;

class AIStateStack : public ReferenceCount
{
public:
    explicit AIStateStack(AI* creature) : m_owner(creature) {}

    // Pushes the owner's activity and movement state.
    void PushStates();
    // With both stacks filled and an owner: sets the top activity, then the top state, and pops
    // both.
    void RestoreStates();
    // Pushes a copy of the owner's current path (sharing its points) and returns it; an empty path
    // when the owner has none.
    PathContainer& PushPath();
    // Puts the top copy's index, goal, start, found flag, arrival flags, point count and points back
    // into the owner's current path and pops it; nothing on an empty stack.
    void Pop();

    size_t StateDepth() const { return m_activities.size(); }
    size_t PathDepth() const { return m_paths.size(); }

private:
    AI* m_owner = nullptr;
    std::vector<int32_t> m_activities;
    std::vector<int32_t> m_states;
    // Held by value; a unique pointer keeps a returned copy in place while the stack grows.
    std::vector<std::unique_ptr<PathContainer>> m_paths;
};
