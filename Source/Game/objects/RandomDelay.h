// The random delays of behaviours that act at random intervals.
#pragma once

#include "core/TaskScheduler.h"
#include "core/Vec2.h"

namespace RandomDelay
{
// A delay drawn in the interval (min, max) seconds: trunc((r x (max - min) + min) x 1000)
// milliseconds with r = Random::Float() drawn now. Never below 1 ms: a task due again at once
// would keep its scheduler's dispatch loop from ever ending.
tsc::Duration Draw(const vec2f& interval);
} // namespace RandomDelay
