// The logic behaviour's frame: scheduled tasks, then the tree.
#include "Source/Game/ai/BaseLogicBehaviour.h"

BaseLogicBehaviour::~BaseLogicBehaviour()
{
    // The tree first: its nodes may point at the state object.
    m_root.reset();
    m_state.reset();
}

void BaseLogicBehaviour::Update(float dt)
{
    Behaviour::Debugger::Clear();
    TaskBehaviour::Update(dt);
    if (m_root && m_root->IsActive())
        m_lastStatus = m_root->Tick(Behaviour::TickContext{dt, 0, 0});
}
