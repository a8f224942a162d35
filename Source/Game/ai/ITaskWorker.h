// What the job system asks of a dwarf while it weighs a job for it; the dwarves answer.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class PathContainer;

class ITaskWorker
{
public:
    // The dwarf's distance measure to a cell, in squared cells.
    virtual int32_t TaskDistance(const CellPos& cell) const = 0;
    // True when the dwarf already holds a unit of the resource in hand.
    virtual bool HoldsResource(int32_t resource) const = 0;
    // The dwarf's own ways to the storages, as the path search delivered them.
    virtual const std::vector<Ref<PathContainer>>& GetStoragePaths() const = 0;
    // Asks for the dwarf's ways to the storages again; the dwarf asks at most once per 3 s of
    // world clock.
    virtual void RequestStoragePaths() = 0;

protected:
    ~ITaskWorker() = default;
};
