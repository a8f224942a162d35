// The creature's state and path stack.
#include "Source/Game/ai/AIStateStack.h"

#include "Source/Game/ai/AI.h"

// Saves and puts back what one creature was doing, on two independent last-in-first-out stacks:
// PushStates pairs with RestoreStates, PushPath with Pop. A missing owner pushes zeros or an empty
// path, so the depth still grows by one for each push.
void AIStateStack::PushStates()
{
    m_activities.push_back(m_owner ? m_owner->GetActivity() : 0);
    m_states.push_back(m_owner ? m_owner->GetState() : 0);
}

void AIStateStack::RestoreStates()
{
    // Without an owner nothing is popped, so the saved pair stays for a later call.
    if (m_activities.empty() || m_states.empty() || !m_owner)
        return;
    m_owner->SetActivity(m_activities.back());
    m_owner->SetState(m_states.back());
    m_activities.pop_back();
    m_states.pop_back();
}

PathContainer& AIStateStack::PushPath()
{
    const PathContainer* current = m_owner ? m_owner->GetPath() : nullptr;
    m_paths.push_back(current ? std::make_unique<PathContainer>(*current) : std::make_unique<PathContainer>());
    return *m_paths.back();
}

void AIStateStack::Pop()
{
    if (m_paths.empty())
        return;
    // Unlike RestoreStates, the top copy is dropped even when there is no owner or path to write
    // it to.
    PathContainer* current = m_owner ? m_owner->GetPath() : nullptr;
    if (current)
    {
        const PathContainer& saved = *m_paths.back();
        current->index = saved.index;
        current->goal = saved.goal;
        current->start = saved.start;
        current->found = saved.found;
        current->arrival = saved.arrival;
        current->pointCount = saved.pointCount;
        current->points = saved.points;
    }
    m_paths.pop_back();
}
