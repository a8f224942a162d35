// A device that takes a resource (a lamp, a machine): dwarves of a device-service job bring the
// units and hand them over at the device's cell.
// The object manager's registry by interface type files behaviours, and these devices are placed
// entities, so they are listed here instead, each while it lives, in the order made: the digging
// machine and the cannon.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <vector>

class IRefilObject
{
public:
    IRefilObject();
    virtual ~IRefilObject();
    IRefilObject(const IRefilObject&) = delete;
    IRefilObject& operator=(const IRefilObject&) = delete;

    // Takes up to count units of the resource; the number it took.
    virtual int32_t Refill(int32_t resource, int32_t count) = 0;
    // Whether the device took one unit of the resource.
    bool Refill(int32_t resource) { return Refill(resource, 1) > 0; }
    // The cell the device stands on.
    virtual CellPos GetRefillCell() const = 0;

    // Every living device, in the order made.
    static const std::vector<IRefilObject*>& All();
    // The first device standing on the cell; null when none.
    static IRefilObject* FindAt(const CellPos& cell);
};
