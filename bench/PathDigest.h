// A digest of a path search's answer for the path benchmarks: its points, their costs and move
// marks, the nodes it stored and its expansions, so that a faster search shows at once when it
// answers differently (compare the counter before and after, in the JSON output for all digits).
#pragma once

#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathMaker.h"

#include <cstdint>

namespace benchsupport
{
inline double PathDigest(const PathContainer& path, const PathMaker& maker)
{
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull; };
    for (const Ref<PathPoint>& p : path.points)
    {
        mix(p->x);
        mix(p->y);
        mix(p->g);
        mix(p->moveFlags);
    }
    mix(static_cast<int64_t>(maker.GetStoredNodeCount()));
    mix(maker.GetIterations());
    return static_cast<double>(h % 1000000007ull);
}
} // namespace benchsupport
