// The burning cells of the world.
// Stand-in: it keeps the set of burning cells that others mark, and its per-frame update does
// nothing yet beyond recording that it ran for the frame's order; the spreading fire, its damage
// and its saved record come with its subsystem.
#pragma once

#include "Source/Game/world/WorldTypes.h"
#include "core/Singleton.h"

#include <vector>

class FireManager : public IInstance<FireManager>
{
public:
    void Update(float dt);
    bool IsBurning(const CellPos& cell) const;
    void SetBurning(const CellPos& cell, bool burning);

private:
    std::vector<CellPos> m_burning;
};
