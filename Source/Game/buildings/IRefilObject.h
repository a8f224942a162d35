// A device that takes a resource (a lamp, a machine): dwarves of a device-service job bring the
// units and hand them over at the device's cell.
// Stand-in until the working devices come: the devices that exist are listed here, each adds
// itself while it lives, and the cell and the refill are the device's own.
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
    // The cell the device stands on.
    virtual CellPos GetRefillCell() const = 0;

    // Every living device, in the order made.
    static const std::vector<IRefilObject*>& All();
    // The first device standing on the cell; null when none.
    static IRefilObject* FindAt(const CellPos& cell);
};
