// The creature or object a path strategy keeps away from: the strategies read where it stands at
// every question, since a search runs over several frames while it moves.
#pragma once

#include "core/Vec2.h"

class IPathThreat
{
public:
    // The cell the threat occupies now.
    virtual vec2i GetThreatCell() const = 0;

protected:
    ~IPathThreat() = default;
};
