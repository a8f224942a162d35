// The magic portals through which dwarves travel, as the job system weighs distances. The portal
// spells (combat) install their registry here; until one does, there are no portals.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <vector>

class ITaskPortals
{
public:
    // The cells of every portal standing in the world, in the registry's order.
    virtual void CollectPortalCells(std::vector<CellPos>& out) const = 0;

    static void Install(const ITaskPortals* portals) { s_installed = portals; }
    static const ITaskPortals* Get() { return s_installed; }

protected:
    ~ITaskPortals() = default;

private:
    static inline const ITaskPortals* s_installed = nullptr;
};
