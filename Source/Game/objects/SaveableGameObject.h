// A plain game object that the manager saves: updatable and saveable, with nothing of its own.
#pragma once

#include "Source/Game/objects/GameObject.h"

class SaveableGameObject : public GameObject
{
public:
    SaveableGameObject() : GameObject(true, true) {}
};
