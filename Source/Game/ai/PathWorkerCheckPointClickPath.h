// The walk to a cell the player clicked: the dwarves' strategy whose goal counts as reached at any
// cell the dwarf can stand at close to the clicked cell, so that a walk ends where the dwarf's
// frame takes the click as done instead of insisting on the clicked cell itself.
#pragma once

#include "Source/Game/ai/PathWorker.h"

#include <cstdint>

class PathWorkerCheckPointClickPath : public PathWorker
{
public:
    // The squared cell distance below which a cell counts as at the clicked cell; the dwarf's
    // frame uses the same bound to drop a click target it has reached.
    static constexpr int32_t kReachedDistanceSq = 5;

    PathWorkerCheckPointClickPath(AI* owner, PathContainer* container, float timeLimit = -1.0f);

    // A standable cell near the clicked cell ends the search; the container's goal becomes that
    // cell, which is where the walk then leads.
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
};
