// Opens the level's technologies once, when its object starts, in a technology-tree game; the
// start of a new level attaches one to the scene.
// Stand-in: the technology tree comes with crafting, so its start opens nothing yet; it counts
// its starts. It saves nothing of its own.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class OpenTechnologiesOnStart : public GameBehaviour
{
public:
    void Start() override { ++m_starts; }
    int GetStarts() const { return m_starts; }

private:
    int m_starts = 0;
};
