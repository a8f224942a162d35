// The beholder's patrol search: it flies to one side, or stays in its own column, through cells
// that are free from where they are reached and have a free cell above; it never finds a goal and
// draws toward the grid's edge on its side, with the monsters' step costs.
#pragma once

#include "Source/Game/ai/PathMonster.h"

class AI;

class PathBeholderWalk : public PathMonster
{
public:
    // Only the sign of the side counts: positive walks right, any other left.
    PathBeholderWalk(AI* owner, PathContainer* container, int32_t side = 1);

    int32_t Heuristic(PathPoint* node, PathPoint* goal) override;
    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

    int32_t GetSide() const { return m_side; }
    // Makes the search what a new one filling the container for the side would be.
    void Restart(PathContainer* container, int32_t side);

private:
    AI* m_walker = nullptr;
    int32_t m_side = 1;
};
