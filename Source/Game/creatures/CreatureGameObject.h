// The game object of a creature kind built from components named by its definition.
// Stand-in: holds the kind name; the definition's behaviours, health, the bestiary and the saved
// record come with the creature framework.
#pragma once

#include "Source/Game/objects/GameObject.h"

class CreatureGameObject : public GameObject
{
public:
    CreatureGameObject() : GameObject(true, true) {}

    const String& GetCreatureName() const { return m_creatureName; }
    void SetCreatureName(const String& name) { m_creatureName = name; }

private:
    String m_creatureName;
};
