// A queued search's common part.
#include "Source/Game/ai/PathStruct.h"

PathStruct::PathStruct(const vec2i& from, const vec2i& to, int32_t userValue)
    : start(from), goal(to), value(userValue), container(new PathContainer())
{
    const int64_t dx = static_cast<int64_t>(to.x) - from.x;
    const int64_t dy = static_cast<int64_t>(to.y) - from.y;
    const int64_t d = dx * dx + dy * dy;
    distSq = d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}

PathStruct::~PathStruct() = default;
