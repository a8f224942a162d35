// Wakes the monster colony of its own object at once, without its first population, without
// opening its portals and without counting it among the woken colonies, then removes itself.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

class TotemColonyActivatorBehaviour : public GameBehaviour
{
public:
    void Start() override;
};
