// The network role of this machine.
#include "Source/Game/net/NetworkHelper.h"

namespace NetworkHelper
{
bool IsHlkGameRunning() { return false; }

int32_t GetLocalPlayerIndex() { return -1; }
} // namespace NetworkHelper
