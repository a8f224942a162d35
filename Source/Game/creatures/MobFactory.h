// Creates creatures from their definitions: the class a kind's definition names, made through the
// game-object factory.
#pragma once

#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>

class GameObject;
class TiXmlElement;

class MobFactory
{
public:
    // A creature of the kind named: null when its kind is not enabled, its definition is marked
    // "disabled" or the class its definition names ("params/ai") is not registered. The creature
    // stands at the position at once and is awoken and started by the manager's next passes.
    static GameObject* CreateMob(const String& name, const vec2f& position);
    // The object of the class the definition names ("params/ai"), made through the game-object
    // factory and standing at the position, without the fauna and "disabled" checks (the
    // registry's factory makes those itself); null when the class is not registered.
    static GameObject* CreateFromDefinition(const String& name, const TiXmlElement* definition, const vec2f& position);
    // The same, a creature of the creature base facing that way (-1 left, 1 right, 0 undecided).
    static GameObject* CreateMob(const String& name, const vec2f& position, int8_t facing);
};
