// The monster task's storage and callbacks.
#include "Source/Game/ai/AI_TaskInterface.h"

#include "core/BlockPool.h"
#include "core/IArguments.h"

namespace
{
// The tasks' storage: sizes up to 64 bytes in the first class, then a class every 32 bytes.
using TaskBlocks = SizeClassPool<AI_TaskInterface, 64, 32, 16>;
} // namespace

void* AI_TaskInterface::operator new(size_t size) { return TaskBlocks::Take(size); }

void AI_TaskInterface::operator delete(void* block, size_t size) { TaskBlocks::Give(block, size); }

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
