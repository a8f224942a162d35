// The default host of the older network layer: nothing registered, nothing changes.
#include "Source/Game/net/MatchNetHost.h"

IMatchNetHost& IMatchNetHost::Get()
{
    static IMatchNetHost s_default;
    return s_host ? *s_host : s_default;
}
