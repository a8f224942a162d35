// A creeping plant: a block type with "creep_plant" covering walls in the dark. It spreads onto
// free side neighbours that hold a wall and no block, no water and no mark, not far below the
// surface and not onto the colony's start or beside it.
#pragma once

#include "Source/Game/environment/BasePlant.h"

class CreepPlant : public BasePlant
{
public:
    using BasePlant::BasePlant;
    void CollectSpreadCells(std::vector<CellPos>& out) const override;
};
