// A magic portal standing in the world, through which dwarves travel.
// Stand-in: a portal is its cell in the registry of all portals (it joins when made and leaves
// when destroyed), which the job system reads; the spell, its links, drawing and travel come with
// combat and magic.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <vector>

class MPortal
{
public:
    explicit MPortal(const CellPos& cell);
    ~MPortal();
    MPortal(const MPortal&) = delete;
    MPortal& operator=(const MPortal&) = delete;

    const CellPos& GetCell() const { return m_cell; }
    // Every portal standing, in the order they were made.
    static const std::vector<MPortal*>& GetAll();

private:
    CellPos m_cell;
};
