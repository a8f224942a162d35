/*
 * Keeps one process-wide list of devices: the constructor enters each device, the destructor takes
 * it out, and FindAt scans the list from the front.
 */
#include "Source/Game/buildings/IRefilObject.h"

#include <algorithm>

namespace
{
std::vector<IRefilObject*>& Devices()
{
    static std::vector<IRefilObject*> devices;
    return devices;
}
} // namespace

IRefilObject::IRefilObject() { Devices().push_back(this); }

IRefilObject::~IRefilObject()
{
    std::vector<IRefilObject*>& devices = Devices();
    // Erasing this way keeps the remaining devices in order, which decides FindAt's first match.
    devices.erase(std::remove(devices.begin(), devices.end(), this), devices.end());
}

const std::vector<IRefilObject*>& IRefilObject::All() { return Devices(); }

IRefilObject* IRefilObject::FindAt(const CellPos& cell)
{
    for (IRefilObject* device : Devices())
        if (device->GetRefillCell() == cell)
            return device;
    return nullptr;
}
