// A behaviour that sends its creature to a cell that other code gives it.
#pragma once

#include "Source/Game/world/WorldTypes.h"

class ICommonTargetBehaviour
{
public:
    virtual ~ICommonTargetBehaviour() = default;
    // Stores the cell as the target; (0, 0) clears it.
    virtual void SetTarget(const CellPos& cell) = 0;
    virtual CellPos GetTarget() const = 0;
};
