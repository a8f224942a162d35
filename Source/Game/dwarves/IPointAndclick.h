// Interface of what the player can send to a clicked cell (the dwarves).
#pragma once

#include "Source/Game/world/WorldTypes.h"

class IPointAndclick
{
public:
    virtual ~IPointAndclick() = default;
    // The cell the player sent the object to.
    virtual void SetClickTarget(const CellPos& cell) = 0;
};
