// The player's needs orders of a dwarf (eat, sleep, go to the warehouse), which the key commands
// and the HUD call on the dwarf's object or on the first of its behaviours that has them.
#pragma once

class GameObject;

class IDwarfControlable
{
public:
    virtual ~IDwarfControlable() = default;
    // The object itself, else the first of its behaviours, that takes the orders; null for none.
    static IDwarfControlable* Of(GameObject* object);
    // Going to eat, going to sleep (or wanting to), going to the warehouse.
    virtual bool IsEating() const = 0;
    virtual bool IsSleeping() const = 0;
    virtual bool IsGoingToWarehouse() const = 0;
    // The orders; forced: also while the order's cool-down runs. False when refused.
    virtual bool CommandWarehouse(bool forced) = 0;
    virtual bool CommandSleep(bool forced) = 0;
    virtual bool CommandEat(bool forced) = 0;
};
