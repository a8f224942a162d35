// A sheep looking for grass: it searches within 20 cells and stops above marked dirt.
#pragma once

#include "Source/Game/ai/PathMaker.h"

class AI;

class PathSheepGoGrass : public PathMaker
{
public:
    // The cell flag of the dirt that carries grass.
    static constexpr uint16_t kGrassMark = 16;

    PathSheepGoGrass(AI* owner, PathContainer* container);

    PathPoint* IsGoal(PathPoint* cur, PathPoint* goal) override;
    bool AcceptCell(const vec2i& cell, const vec2i& from) override;

private:
    AI* m_sheep = nullptr;
};
