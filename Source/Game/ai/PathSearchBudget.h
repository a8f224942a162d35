// The per-frame node budget of the time-sliced path search.
// Stand-in: the counters with their per-frame reset; the search that spends them comes with the
// path finding.
#pragma once

#include <cstdint>

namespace PathSearchBudget
{
// At the start of every frame: the node count goes into the last frame's count and the per-frame
// counters start again at 0.
void Reset();
// Nodes searched so far this frame, and in the last frame.
int32_t GetNodesThisFrame();
int32_t GetNodesLastFrame();
void AddNodes(int32_t count);
} // namespace PathSearchBudget
