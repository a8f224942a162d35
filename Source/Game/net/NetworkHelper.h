// Questions about the network role of this machine that game code asks before it sends or syncs.
// Stand-in: no network layer exists yet, so this machine always plays alone; the answers follow
// the client and server of the network layers once they are built.
#pragma once

#include <cstdint>

namespace NetworkHelper
{
// True while a networked game of the second network layer runs.
bool IsHlkGameRunning();
// This machine's player index; -1 when it takes part in no networked game.
int32_t GetLocalPlayerIndex();
} // namespace NetworkHelper
