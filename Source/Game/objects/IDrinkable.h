// Interface of objects and behaviours that can be given an elixir to drink (a dwarf, a
// transformed dwarf); found on an object or on the first of its behaviours that has it.
#pragma once

#include <cstdint>

class IDrinkable
{
public:
    virtual ~IDrinkable() = default;
    // Drinks the resource: at once or with the drinking animation, taken from the stock or not.
    virtual void Drink(int32_t resource, bool immediate, bool fromStock) = 0;
};
