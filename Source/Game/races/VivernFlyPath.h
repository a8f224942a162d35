// The wyvern boss's flight search: one pass of the grid search whose passability is the boss's
// flight-box test (the boss answers the mover's step tests with it), with diagonal steps dearer.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class VivernFlyPath : public PathMaker
{
public:
    // What a step that changes both the column and the row costs more.
    static constexpr int32_t kDiagonalExtra = 20;

    VivernFlyPath(IPathMover* owner, PathContainer* container);

    // The base step cost, plus kDiagonalExtra for a diagonal step.
    int32_t CanPassCell(PathPoint* cur, PathPoint* n) override;
};
