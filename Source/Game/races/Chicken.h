// The chicken: a farm animal of the world's fauna.
// Stand-in: an animal built with its world; its laying, farm life and own animations come with
// the creature species.
#pragma once

#include "Source/Game/creatures/Animal.h"

class Chicken : public Animal
{
public:
    Chicken(World* world, const String& kindName) : Animal(kindName, world) {}
};
