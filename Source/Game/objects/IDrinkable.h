// Interface of objects and behaviours that can be given an elixir to drink (a dwarf, a
// transformed dwarf); found on an object or on the first of its behaviours that has it.
#pragma once

#include "Source/Game/objects/GameObject.h"

#include <cstdint>

class IDrinkable
{
public:
    virtual ~IDrinkable() = default;
    // The object's own, else that of the first of its behaviours that has one; null for none.
    static IDrinkable* Of(GameObject* object)
    {
        if (!object)
            return nullptr;
        if (auto* self = dynamic_cast<IDrinkable*>(object))
            return self;
        for (GameBehaviour* behaviour : object->GetBehaviours())
            if (auto* found = dynamic_cast<IDrinkable*>(behaviour))
                return found;
        return nullptr;
    }
    // Drinks the resource: at once or with the drinking animation, taken from the stock or not.
    virtual void Drink(int32_t resource, bool immediate, bool fromStock) = 0;
};
