// The vehicles of the colony that take up a cell while they move (lift cabins, trolleys): the
// dwarves' path search plans steps into a cell where one stands.
// Stand-in: a vehicle is a game object that registers itself with the cell it occupies; the
// devices that move (elevators, trolleys) come with the buildings' working devices and keep their
// cells up to date here.
#pragma once

#include "core/Vec2.h"

#include <vector>

class GameObject;

class VehicleRegistry
{
public:
    // Registers the vehicle at the cell, or moves it there when it is registered already.
    static void Place(GameObject* vehicle, const vec2i& cell);
    // Null is ignored.
    static void Remove(GameObject* vehicle);
    // The first registered vehicle that occupies the cell, or null. Constant time per vehicle; no
    // allocation.
    static GameObject* FindVehicleAt(const vec2i& cell);
    static void Clear();

private:
    struct Entry
    {
        GameObject* vehicle = nullptr;
        vec2i cell;
    };
    static std::vector<Entry>& Entries();
};
