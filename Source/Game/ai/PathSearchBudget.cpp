// The path search's per-frame budget.
#include "Source/Game/ai/PathSearchBudget.h"

namespace PathSearchBudget
{
namespace
{
int32_t s_thisFrame = 0;
int32_t s_lastFrame = 0;
} // namespace

void Reset()
{
    s_lastFrame = s_thisFrame;
    s_thisFrame = 0;
}

int32_t GetNodesThisFrame() { return s_thisFrame; }
int32_t GetNodesLastFrame() { return s_lastFrame; }
void AddNodes(int32_t count) { s_thisFrame += count; }
} // namespace PathSearchBudget
