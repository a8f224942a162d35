// Opens the level's technologies once, when its object starts, in a technology-tree game: the
// level's list of opened technologies (or those of colony level 1), then the level's share of
// every technology level. The start of a new level attaches one to the scene. It saves nothing of
// its own.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class OpenTechnologiesOnStart : public GameBehaviour
{
public:
    void Start() override;
};
