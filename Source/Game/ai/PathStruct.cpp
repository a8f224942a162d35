// A queued search's common part.
#include "Source/Game/ai/PathStruct.h"

PathStruct::PathStruct(const vec2i& from, const vec2i& to, int32_t userValue)
    : start(from), goal(to), distSq(CellDistanceSq(from, to)), value(userValue), container(new PathContainer())
{
}

PathStruct::~PathStruct() = default;

void PathStruct::Retire()
{
    // A count of 1 means that this struct is the only holder. Emptying a shared container would
    // wipe a path still in use.
    if (container && container->GetRefCount() == 1)
        *container = PathContainer();
    else
        container = nullptr;
}

void PathStruct::Restart(const vec2i& from, const vec2i& to, int32_t userValue)
{
    start = from;
    goal = to;
    distSq = CellDistanceSq(from, to);
    done = 0;
    value = userValue;
    // A container that survived Retire, or that a typed restart has just set, is kept.
    if (!container)
        container = new PathContainer();
}
