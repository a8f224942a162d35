// The monster task's callbacks.
#include "Source/Game/ai/AI_TaskInterface.h"

#include "core/IArguments.h"

AI_TaskInterface::~AI_TaskInterface()
{
    m_onDone.reset();
    m_onFailed.reset();
}

void AI_TaskInterface::OnDone()
{
    if (m_onDone)
        m_onDone->Invoke(IArguments());
}

void AI_TaskInterface::OnFailed()
{
    if (m_onFailed)
        m_onFailed->Invoke(IArguments());
}
